// Bootstrap fallbacks and domain recovery: which addresses are asked in which
// order, which domain is adopted, and the diagnostic lines written.
#include <gtest/gtest.h>

#include <functional>

#include "internal/apiclient/tests/client/client_fixture.h"

namespace qv::apiclient::testing {
namespace {

// Runs the client's bootstrap, domain recovery and domain setting against a scripted service and a
// fake clock. A test queues replies by address, builds the client with make(), makes the call,
// then compares the requests sent, the domain adopted and the diagnostic lines. Replies are queued
// before the call that uses them, and a service that is swapped must be in place before make(),
// which hands it to the client. The two JSON builders differ in what their domain steers: a
// configuration from the entry says where to ask for the version, a version says where to ask for
// the configuration.
const std::string kVer = "https://ver.test";
const std::string kElse = "https://else.test";
// Its text comes back unchanged at the end of the expected diagnostic lines and error texts, so
// changing it here means changing those too.
const Error kRefused = Error::network("dial tcp: connection refused");

// The domain is pasted into the JSON without escaping, so it must hold no quotes or backslashes.
std::string configNaming(const std::string& domain) {
    return R"({"categories":[{"id":"1","name":"电影"}],"tv_categories":null,"domain":")" + domain +
           R"(","danmaku":{"get":"https://dm.test/get","add":"https://dm.test/add"}})";
}
// The blanks around the version number and the ftp downlink are raw input that the fallback steps
// don't depend on; an empty domain means that the version names none.
std::string versionNaming(const std::string& domain) {
    return R"({"version":" 1.0.7 ","title":"t","content":"c","downlink":"ftp://x","must":0,)"
           R"("domain":")" +
           domain + R"("})";
}

class BootstrapTest : public ClientTest {};

// Each row is one complete bootstrap with its own service and client. The trail is compared as a
// whole, so a request too many, one missing or two swapped fail the row.
TEST_F(BootstrapTest, FallbackSteps) {
    using Setup = std::function<void(ScriptedService&)>;
    struct Case {
        const char* name;
        // Empty stands for a first run: with no domain learned there is nothing to probe, and the
        // entry is asked first.
        std::string stored;
        Setup setup;
        std::vector<std::string> trail;
        std::string adopted;  // "" when nothing is adopted
        // Expected texts without date and time, as diagTexts() returns them; an empty list demands
        // that nothing was written.
        std::vector<std::string> lines;
        // When empty, the adopted field decides what is checked: with a domain there must be no
        // error, without one the general configuration error.
        std::string errorPrefix;
    } cases[] = {
        {"first run: no probe, entry, version at its domain, config at the version's domain",
         "",
         [](ScriptedService& s) {
             // The entry names kApi, so the version is asked there. The version names kVer, so the
             // configuration is fetched there. That one names kElse, which is not followed: kVer
             // is adopted and also stands in the returned configuration.
             s.queue(kEntry + "/app/v1/config", ok(configNaming(kApi)));
             s.queue(kApi + "/app/v1/version", ok(versionNaming(kVer)));
             s.queue(kVer + "/app/v1/config", ok(configNaming(kElse)));
         },
         {kEntry + "/app/v1/config", kApi + "/app/v1/version", kVer + "/app/v1/config"},
         kVer,
         {},
         ""},
        {"first run: the entry names itself and is not asked twice",
         "",
         [](ScriptedService& s) {
             // An ftp address can't be used, so the entry serves as its own domain and is asked
             // for the version. As the version names no domain, the configuration already received
             // is used and no second request for it goes out.
             s.queue(kEntry + "/app/v1/config", ok(configNaming("ftp://nowhere")));
             s.queue(kEntry + "/app/v1/version", ok(versionNaming("")));
         },
         {kEntry + "/app/v1/config", kEntry + "/app/v1/version"},
         kEntry,
         {},
         ""},
        {"first run: a version without a domain uses the entry's choice",
         "",
         [](ScriptedService& s) {
             s.queue(kEntry + "/app/v1/config", ok(configNaming(kApi)));
             // With no domain in the version the client stays on kApi, the entry's choice, and
             // fetches the configuration there.
             s.queue(kApi + "/app/v1/version", ok(versionNaming("")));
             s.queue(kApi + "/app/v1/config", ok(configNaming(kApi)));
         },
         {kEntry + "/app/v1/config", kApi + "/app/v1/version", kApi + "/app/v1/config"},
         kApi,
         {},
         ""},
        {"an http domain in the version is dropped behind an https entry",
         "",
         [](ScriptedService& s) {
             s.queue(kEntry + "/app/v1/config", ok(configNaming(kApi)));
             // Were the http address accepted, the last request would go to ver.test; the expected
             // trail has it going to kApi.
             s.queue(kApi + "/app/v1/version", ok(versionNaming("http://ver.test")));
             s.queue(kApi + "/app/v1/config", ok(configNaming(kApi)));
         },
         {kEntry + "/app/v1/config", kApi + "/app/v1/version", kApi + "/app/v1/config"},
         kApi,
         {},
         ""},
        {"an invalid configured domain names the base it came from",
         kApi,
         [](ScriptedService& s) {
             s.queue(kApi + "/app/v1/version", ok(versionNaming("")));
             // An address with a user part is refused. The configuration itself is still used, and
             // its domain becomes kApi, the base that delivered it.
             s.queue(kApi + "/app/v1/config", ok(configNaming("https://u@bad.test")));
         },
         {kApi + "/app/v1/version", kApi + "/app/v1/config"},
         kApi,
         {},
         ""},
        {"the version's domain fails: stay on the current one",
         kApi,
         [](ScriptedService& s) {
             s.queue(kApi + "/app/v1/version", ok(versionNaming(kVer)));
             // Failure at the domain the version names costs one extra request: the configuration
             // is asked again at kApi, which worked for the version. That reply names kElse, but
             // the base that answered is adopted.
             s.queue(kVer + "/app/v1/config", fail(kRefused));
             s.queue(kApi + "/app/v1/config", ok(configNaming(kElse)));
         },
         {kApi + "/app/v1/version", kVer + "/app/v1/config", kApi + "/app/v1/config"},
         kApi,
         {"[apiclient] 新域名配置不可用，沿用 https://api.test: dial tcp: connection refused"},
         ""},
        {"everything fails but the entry, which names the failing domain",
         kApi,
         [](ScriptedService& s) {
             // The first of two replies for the same address, used up in order: this one fails the
             // probe, the 502 below answers the second try after the entry has named kApi again.
             s.queue(kApi + "/app/v1/version", fail(kRefused));
             s.queue(kEntry + "/app/v1/config", ok(configNaming(kApi)));
             s.queue(kApi + "/app/v1/version", json(502, R"({"code":502,"message":"坏网关"})"));
             // With kApi out for the configuration too, the one received from the entry earlier is
             // used. The entry is therefore adopted without being asked a second time, and the
             // trail ends here.
             s.queue(kApi + "/app/v1/config", fail(kRefused));
         },
         {kApi + "/app/v1/version", kEntry + "/app/v1/config", kApi + "/app/v1/version",
          kApi + "/app/v1/config"},
         kEntry,
         {"[apiclient] 缓存域名探活失败 https://api.test: dial tcp: connection refused，回退入口",
          "[apiclient] 版本检查失败: 坏网关",
          "[apiclient] 业务配置不可用，回退入口: dial tcp: connection refused"},
         ""},
        {"the entry fails on a first run",
         "",
         [](ScriptedService& s) { s.queue(kEntry + "/app/v1/config", fail(kRefused)); },
         {kEntry + "/app/v1/config"},
         "",
         {},
         "入口获取配置失败: dial tcp: connection refused"},
        {"the entry refuses with a message",
         "",
         [](ScriptedService& s) {
             // HTTP says 200 but the code in the body says 500, and the body decides: the call
             // counts as failed and its message follows the prefix.
             s.queue(kEntry + "/app/v1/config", json(200, R"({"code":500,"message":"维护中"})"));
         },
         {kEntry + "/app/v1/config"},
         "",
         {},
         "入口获取配置失败: 维护中"},
        {"no configuration anywhere",
         kApi,
         [](ScriptedService& s) {
             s.queue(kApi + "/app/v1/version", ok(versionNaming("")));
             // A page that is not JSON counts as a failed configuration despite status 200, so the
             // entry is tried last. It refuses as well, so nothing is adopted and the error check
             // in the final branch applies.
             s.queue(kApi + "/app/v1/config", json(200, "<html>"));
             s.queue(kEntry + "/app/v1/config", fail(kRefused));
         },
         {kApi + "/app/v1/version", kApi + "/app/v1/config", kEntry + "/app/v1/config"},
         "",
         {"[apiclient] 业务配置不可用，回退入口: HTTP 200 非 JSON 响应"},
         ""},
        {"the stored domain answers",
         kApi,
         [](ScriptedService& s) {
             // The shortest way: the version request doubles as the probe of the stored domain,
             // and the entry is not asked.
             s.queue(kApi + "/app/v1/version", ok(versionNaming("")));
             s.queue(kApi + "/app/v1/config", ok(configNaming(kApi)));
         },
         {kApi + "/app/v1/version", kApi + "/app/v1/config"},
         kApi,
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture object, so the service and the recorded lists are renewed
        // here; otherwise trails and lines of earlier rows would be counted again.
        service = std::make_shared<ScriptedService>();
        adopted.clear();
        lines.clear();
        c.setup(*service);
        make(c.stored);
        // The deadline is taken from the fake clock, the one the client runs on.
        BootstrapOutcome r = client->bootstrap(clock->now() + std::chrono::seconds(40));
        EXPECT_EQ(service->trail(), c.trail);
        EXPECT_EQ(diagTexts(), c.lines);
        if (c.adopted.empty()) {
            EXPECT_TRUE(adopted.empty());
        } else {
            // Adoption is reported exactly once per bootstrap, even when several domains were
            // tried. ASSERT stops the test before the element access below could run on an empty
            // list.
            ASSERT_EQ(adopted.size(), 1u);
            EXPECT_EQ(adopted[0].domain, c.adopted);
            EXPECT_EQ(client->domain(), c.adopted);
            EXPECT_EQ(r.config.domain, c.adopted);
        }
        if (!c.errorPrefix.empty()) {
            EXPECT_EQ(r.error.text.substr(0, c.errorPrefix.size()), c.errorPrefix);
            // When the entry fails on a first run, no version was asked for, so none may be
            // returned.
            EXPECT_FALSE(r.version);
        } else if (!c.adopted.empty()) {
            EXPECT_FALSE(r.error) << r.error.text;
        } else {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for the prefix.
            EXPECT_EQ(r.error.text.rfind("获取业务配置失败: ", 0), 0u) << r.error.text;
        }
    }
}

TEST_F(BootstrapTest, VersionRecordIsCleanedAndQueriedForWindows) {
    // Version and downlink carry blanks that must be trimmed, and the http domain must vanish
    // behind the https entry: the expected JSON has no domain member.
    service->queue(kApi + "/app/v1/version",
                   ok(R"({"version":" 1.0.7 ","title":"t","content":"c",)"
                      R"("downlink":" https://dl.test/x ","must":1,"domain":"http://x.test",)"
                      R"("update_url":"u","sha256":"s","signature":"g"})"));
    service->queue(kApi + "/app/v1/config", ok(configNaming(kApi)));
    make(kApi);
    BootstrapOutcome r = client->bootstrap(clock->now() + std::chrono::seconds(40));
    ASSERT_TRUE(r.version);
    // The text is compared as a whole, so the order of the members counts as well as their values.
    EXPECT_EQ(versionJson(*r.version).dump(),
              R"({"version":"1.0.7","title":"t","content":"c","downlink":"https://dl.test/x",)"
              R"("must":1,"update_url":"u","sha256":"s","signature":"g"})");
    auto calls = service->calls();
    ASSERT_FALSE(calls.empty());
    // The first call is the version request, since a stored domain is probed with it before the
    // configuration is fetched.
    EXPECT_EQ(calls[0].query, "platform=windows");
    EXPECT_EQ(calls[0].method, "GET");
    // 4 shifted left by 20 bits is 4194304 bytes, or 4 MiB.
    EXPECT_EQ(calls[0].request.maxBody, 4u << 20);
}

// The entry's scheme is read in any case: behind "HTTPS://" a version record
// naming an http domain is dropped, so the token never travels in the clear.
TEST_F(BootstrapTest, HttpDomainOfAVersionIsDroppedBehindAnEntryInCapitals) {
    // Must be set before make(), which copies it into the options.
    entry = "HTTPS://entry.test";
    // The entry names no domain, so it serves as the base for the version too.
    service->queue(entry + "/app/v1/config", ok(configNaming("")));
    service->queue(entry + "/app/v1/version", ok(versionNaming("http://ver.test")));
    make("");
    BootstrapOutcome r = client->bootstrap(clock->now() + std::chrono::seconds(40));
    EXPECT_FALSE(r.error) << r.error.text;
    ASSERT_TRUE(r.version);
    EXPECT_EQ(r.version->domain, "");
    EXPECT_EQ(service->trail(),
              (std::vector<std::string>{entry + "/app/v1/config", entry + "/app/v1/version"}));
    // The address keeps its capitals in requests and as the current domain; just the comparison of
    // the scheme ignores case.
    EXPECT_EQ(client->domain(), entry);
}

TEST_F(BootstrapTest, DiagnosticLinesCarryLocalDateAndTime) {
    // Probe and entry both fail, which leaves exactly one line: the failed probe.
    service->queue(kApi + "/app/v1/version", fail(kRefused));
    service->queue(kEntry + "/app/v1/config", fail(kRefused));
    make(kApi);
    client->bootstrap(clock->now() + std::chrono::seconds(40));
    ASSERT_EQ(lines.size(), 1u);
    const std::string& l = lines[0];
    // Guards the fixed positions below, because substr(19) would throw on a shorter line.
    ASSERT_GE(l.size(), 20u);
    // The layout is YYYY/MM/DD hh:mm:ss: slashes at 4 and 7, a blank at 10, colons at 13 and 16,
    // and the text from position 20.
    for (std::size_t i : {4u, 7u}) EXPECT_EQ(l[i], '/');
    EXPECT_EQ(l[10], ' ');
    for (std::size_t i : {13u, 16u}) EXPECT_EQ(l[i], ':');
    // 13 characters: a blank, the tag of 11 and another blank.
    EXPECT_EQ(l.substr(19, 13), " [apiclient] ");
}

TEST_F(BootstrapTest, RecoveryAtMostOncePer30Seconds) {
    entryNames(kOther);
    make(kApi);
    // Computed anew for each call, because the clock moves between them.
    auto deadline = [&] { return clock->now() + std::chrono::seconds(45); };
    EXPECT_TRUE(client->recoverDomain(deadline()));
    EXPECT_EQ(client->domain(), kOther);
    EXPECT_EQ(diagTexts(), (std::vector<std::string>{
                               "[apiclient] 当前域名不可用 https://api.test，向入口重新获取: "
                               "https://entry.test",
                               "[apiclient] 已切换到下发域名: https://other.test"}));

    clock->advance(std::chrono::seconds(10));
    // Within the 30 s the earlier result is returned again, here true, without asking the entry.
    EXPECT_TRUE(client->recoverDomain(deadline()));
    EXPECT_EQ(service->trail().size(), 1u);  // no request within 30 s

    // A queued reply goes before the standing one from entryNames(), so the next request to the
    // entry fails.
    service->queue(kEntry + "/app/v1/config", fail(kRefused));
    // 10 + 21 = 31 s after the first recovery, so the entry is asked again.
    clock->advance(std::chrono::seconds(21));
    EXPECT_FALSE(client->recoverDomain(deadline()));
    EXPECT_EQ(service->trail().size(), 2u);
    EXPECT_EQ(diagTexts().back(), "[apiclient] 入口获取配置失败: dial tcp: connection refused");
    clock->advance(std::chrono::seconds(10));
    EXPECT_FALSE(client->recoverDomain(deadline()));  // the failure stands for 30 s
    EXPECT_EQ(service->trail().size(), 2u);
}

TEST_F(BootstrapTest, SetDomainOnlyTakesValidAddresses) {
    make(kApi);
    client->setDomain("http://plain.test");  // http behind an https entry
    EXPECT_EQ(client->domain(), kApi);
    client->setDomain("https://user@evil.test");
    EXPECT_EQ(client->domain(), kApi);
    // A refused address, a blank one included, leaves the current domain as it was instead of
    // clearing it.
    client->setDomain("  ");
    EXPECT_EQ(client->domain(), kApi);
    // Blanks around the address and the slash at its end are removed before it is stored, so paths
    // can be appended directly.
    client->setDomain(" https://new.test/ ");
    EXPECT_EQ(client->domain(), "https://new.test");
    client->setDomain(kEntry + "/");
    EXPECT_EQ(client->domain(), kEntry);
}

TEST_F(BootstrapTest, AStoredDomainThatIsNotValidStartsOnTheEntry) {
    make("http://plain.test");
    // The fallback happens while the client is built, before the first request.
    EXPECT_EQ(client->domain(), kEntry);
    service->queue(kEntry + "/app/v1/config", ok(configNaming(kEntry)));
    service->queue(kEntry + "/app/v1/version", ok(versionNaming("")));
    client->bootstrap(clock->now() + std::chrono::seconds(40));
    // Nothing learned yet, so no probe of the entry's version first.
    EXPECT_EQ(service->trail(),
              (std::vector<std::string>{kEntry + "/app/v1/config", kEntry + "/app/v1/version"}));
}

}  // namespace
}  // namespace qv::apiclient::testing
