// Account calls. Sections:
//   results     the authResult and refresh JSON texts
//   replies     strict reads of the login data and the profile
//   times       the VIP expiry forms and the local time of a login
//   calls       authCall (login, register), logout, refreshProfile
#include "native/core/account.h"

#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>
#include <utility>

#include "internal/apiclient/client.h"
#include "internal/config/store.h"
#include "native/core/engine.h"
#include "native/core/form_rules.h"

namespace qv::core {

using apiclient::Json;

namespace {

// ---- results ---------------------------------------------------------------

std::string dumpJson(const Json& j) {
    // Error handler replace puts U+FFFD in place of invalid UTF-8; the default handler would throw
    // from dump, and server text reaches these replies.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The Auth goes through its own JSON text and back, so these replies carry the same form that
// config writes. Parsing runs with exceptions off; nullopt tells the callers to answer
// kGenericReply instead.
std::optional<Json> authValue(const config::Auth& a) {
    Json j = Json::parse(config::authJson(a), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// Each outcome of authCall leaves through here. A failed call passes a default Auth, so the reply
// never hands out the details of a login that did not take hold.
std::string authResult(bool ok, int64_t code, const std::string& message,
                       const config::Auth& auth) {
    std::optional<Json> a = authValue(auth);
    if (!a) return kGenericReply;
    Json j = Json::object();
    j["ok"] = ok;
    j["code"] = code;
    j["message"] = message;
    j["auth"] = std::move(*a);
    return dumpJson(j);
}

// What refresh found out. The flag expired is set only on a 401; a transport error or another code
// leaves it false with auth as stored and profile unset, so a caller cannot mistake an outage for
// the end of the login.
struct Refresh {
    config::Auth auth;
    bool expired = false;
    std::optional<Json> profile;  // null when none
};

std::string refreshText(const Refresh& r) {
    std::optional<Json> a = authValue(r.auth);
    if (!a) return kGenericReply;
    Json j = Json::object();
    j["auth"] = std::move(*a);
    // The key is left out rather than written as false.
    if (r.expired) j["expired"] = true;
    j["profile"] = r.profile ? *r.profile : Json(nullptr);
    return dumpJson(j);
}

bool blank(std::string_view s) { return trimUnicodeSpace(s).empty(); }

// ---- replies ---------------------------------------------------------------

// A member read by its declared type: absent and null leave the target alone;
// any other type is a wrong value.
bool readText(const Json& obj, const char* key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Reads an integer that fits int64_t, under the same rules for absent and null as readText. The
// parser stores 5 as unsigned and -5 as signed, and is_number_integer is true for both, hence the
// two branches. A number such as 5.0 is a float and fails.
bool readInt(const Json& obj, const char* key, int64_t& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        out = it->get<int64_t>();
        return true;
    }
    if (it->is_number_unsigned()) {
        const auto u = it->get<uint64_t>();
        // Above INT64_MAX the cast would turn an id negative, so such a value counts as a wrong
        // type.
        if (u > static_cast<uint64_t>(INT64_MAX)) return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    return false;
}

bool readBool(const Json& obj, const char* key, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

struct LoginData {
    std::string token;
    int64_t userId = 0;
    std::string username;
    std::string nickname;
    bool isVip = false;
    std::string vipExpireTime;
};

// The whole record or nothing: one member of a wrong type fails the read.
bool readLoginData(const std::optional<Json>& data, LoginData& out) {
    if (!data) return false;
    // A null record reads as success with nothing filled in; authCall then refuses it because the
    // token is empty.
    if (data->is_null()) return true;
    if (!data->is_object()) return false;
    const Json& d = *data;
    // Reading stops at the first wrong member, so out may be half filled when this returns false
    // and must not be used then.
    return readText(d, "token", out.token) && readInt(d, "user_id", out.userId) &&
           readText(d, "username", out.username) && readText(d, "nickname", out.nickname) &&
           readBool(d, "is_vip", out.isVip) && readText(d, "vip_expire_time", out.vipExpireTime);
}

struct Profile {
    int64_t id = 0;
    std::string username;
    std::string nickname;
    std::string avatar;
    std::string vipExpireTime;
};

// Member by member: one of a wrong type stays empty, the others are read.
Profile readProfile(const std::optional<Json>& data) {
    Profile p;
    if (!data || !data->is_object()) return p;
    const Json& d = *data;
    // A null or absent member gives an empty string here, the same as one of a wrong type.
    auto text = [&](const char* key, std::string& out) {
        std::string v;
        if (readText(d, key, v)) out = std::move(v);
    };
    int64_t id = 0;
    if (readInt(d, "id", id)) p.id = id;
    text("username", p.username);
    text("nickname", p.nickname);
    text("avatar", p.avatar);
    text("vip_expire_time", p.vipExpireTime);
    return p;
}

// ---- times -----------------------------------------------------------------

int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    // Division truncates toward zero; the shift by 399 makes it round down for negative years,
    // which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The month must be 1 to 12, as it indexes the table; readCivil checks that before it calls.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// An instant as whole Unix seconds plus nanoseconds.
struct Instant {
    int64_t secs = 0;
    int64_t nanos = 0;
};

// Strictly later: an instant equal to now does not count, so a VIP ends at the very moment of its
// expiry.
bool after(const Instant& a, std::chrono::system_clock::time_point now) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    int64_t nowSecs = ns / 1000000000, nowNanos = ns % 1000000000;
    // Before 1970 the remainder is negative. For -1.5 s the division gives -1 and -500000000,
    // which becomes -2 s plus 500000000 ns, matching the form of Instant where nanos is never
    // negative.
    if (nowNanos < 0) {
        nowNanos += 1000000000;
        --nowSecs;
    }
    return a.secs > nowSecs || (a.secs == nowSecs && a.nanos > nowNanos);
}

struct Civil {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int64_t nanos = 0;
};

// Reads a text from the front. A successful read removes what it matched; a failed one leaves the
// text where it was. It holds only a view, so the text must outlive it.
class Cursor {
  public:
    explicit Cursor(std::string_view s) : s_(s) {}
    // Takes exactly n digits, no sign or blank. The callers ask for 2 or 4, so v cannot overflow.
    bool digits(std::size_t n, int& out) {
        if (s_.size() < n) return false;
        int v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (s_[i] < '0' || s_[i] > '9') return false;
            v = v * 10 + (s_[i] - '0');
        }
        out = v;
        s_.remove_prefix(n);
        return true;
    }
    bool literal(char c) {
        if (s_.empty() || s_[0] != c) return false;
        s_.remove_prefix(1);
        return true;
    }
    char peek() const { return s_.empty() ? '\0' : s_[0]; }
    bool done() const { return s_.empty(); }
    // "." or "," and at least one digit; digits past the ninth are dropped.
    bool fraction(int64_t& nanos) {
        // No fraction is also a success and leaves nanos alone. A lone "." stays unread, so the
        // caller's next check of the remaining text refuses it.
        if (s_.size() < 2 || (s_[0] != '.' && s_[0] != ',') || s_[1] < '0' || s_[1] > '9') {
            return true;
        }
        s_.remove_prefix(1);
        int64_t v = 0;
        int n = 0;
        while (!s_.empty() && s_[0] >= '0' && s_[0] <= '9') {
            if (n < 9) {
                v = v * 10 + (s_[0] - '0');
                ++n;
            }
            s_.remove_prefix(1);
        }
        // Scales to nanoseconds: ".5" is read as 5 with one digit, and eight more factors of ten
        // make 500000000.
        for (; n < 9; ++n) v *= 10;
        nanos = v;
        return true;
    }

  private:
    std::string_view s_;
};

// "YYYY-MM-DD" sep "hh:mm:ss" with an optional fraction; fields in range.
bool readCivil(Cursor& c, char sep, Civil& out) {
    if (!(c.digits(4, out.year) && c.literal('-') && c.digits(2, out.month) && c.literal('-') &&
          c.digits(2, out.day) && c.literal(sep) && c.digits(2, out.hour) && c.literal(':') &&
          c.digits(2, out.minute) && c.literal(':') && c.digits(2, out.second) &&
          c.fraction(out.nanos))) {
        return false;
    }
    // The month is tested before daysInMonth uses it. A leap second, written as 60, is refused.
    return out.month >= 1 && out.month <= 12 && out.day >= 1 &&
           out.day <= daysInMonth(out.year, out.month) && out.hour <= 23 && out.minute <= 59 &&
           out.second <= 59;
}

// Takes the fields as if they were UTC; the zone is the caller's matter.
int64_t civilSeconds(const Civil& t) {
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::optional<Instant> parseRfc3339(std::string_view s) {
    Cursor c(s);
    Civil t;
    if (!readCivil(c, 'T', t)) return std::nullopt;
    int64_t offset = 0;
    // The literal call has consumed the Z, and the offset stays 0.
    if (c.literal('Z')) {
    } else if (c.peek() == '+' || c.peek() == '-') {
        const int sign = c.peek() == '-' ? -1 : 1;
        c.literal(c.peek());
        int oh = 0, om = 0;
        if (!(c.digits(2, oh) && c.literal(':') && c.digits(2, om)) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (!c.done()) return std::nullopt;
    // The offset is how far local time runs ahead of UTC, so it is subtracted: 08:00:00+08:00 has
    // offset 28800 and becomes 00:00:00 UTC. Text left over after the zone has already been
    // refused.
    return Instant{civilSeconds(t) - offset, t.nanos};
}

std::optional<Instant> parseLocalDateTime(std::string_view s) {
    Cursor c(s);
    Civil t;
    if (!readCivil(c, ' ', t) || !c.done()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // Lets mktime work out whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    const std::time_t local = std::mktime(&tm);
    // Outside the C runtime's range (before 1970 on Windows) the zone offset
    // cannot be had; a date that far off is decided the same either way.
    const int64_t secs = local == static_cast<std::time_t>(-1) ? civilSeconds(t) : local;
    return Instant{secs, t.nanos};
}

std::optional<Instant> parseUnixSeconds(std::string_view s) {
    // from_chars takes a minus sign but no plus, so one leading plus is removed first.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be the number: "12abc" stops early and is refused, and a value too large
    // for int64_t sets ec.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v <= 0) {
        return std::nullopt;
    }
    return Instant{v, 0};
}

// Now as Unix nanoseconds and the local zone's offset at that moment.
void loginTimeNow(config::Auth& a) {
    const auto now = std::chrono::system_clock::now();
    const int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
#ifdef _WIN32
    const bool ok = localtime_s(&tm, &t) == 0;
#else
    const bool ok = localtime_r(&t, &tm) != nullptr;
#endif
    int offset = 0;
    if (ok) {
        Civil c{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
        // The local fields read as UTC, less the true UTC seconds, give the zone offset: 28800 for
        // a zone eight hours ahead. If the local time cannot be had, the offset stays 0.
        offset = static_cast<int>(civilSeconds(c) - static_cast<int64_t>(t));
    }
    a.loginAtUnixNanos = ns;
    a.loginAtOffsetSeconds = offset;
}

// ---- calls -----------------------------------------------------------------

constexpr const char* kExpiredText = "登录已过期，请重新登录";

// Asks the service for the profile with the stored login and brings the store up to date. Used
// both by refreshProfile and, right after a login is saved, by authCall to test the new token.
Refresh refresh(config::Store& store, apiclient::Client& client) {
    Refresh r;
    r.auth = store.auth();
    if (r.auth.token.empty()) return r;

    const auto deadline = client.clock().now() + std::chrono::seconds(15);
    apiclient::Envelope env;
    const apiclient::Error err = client.Do(deadline, "GET", "/users/me", {}, std::nullopt, env);
    // The service could not be asked, which says nothing about the token, so the stored login
    // stays.
    if (err) return r;
    // The refusal may come as the code in the envelope or as the HTTP status; either ends the
    // login.
    if (env.code == 401 || env.httpStatus == 401) {
        const std::string sent = r.auth.token;
        // Only the login this refresh was made for ends.
        store.update([&](config::State& s) {
            if (s.auth.token == sent) config::clearAuth(s);
        });
        return Refresh{config::Auth{}, true, std::nullopt};
    }
    if (env.code != 200) return r;

    const Profile p = readProfile(env.data);
    // VIP status is worked out from the expiry text and this machine's clock; no flag is read from
    // the profile.
    const bool vip = vipActive(p.vipExpireTime, std::chrono::system_clock::now());
    const std::string sent = r.auth.token;
    store.update([&](config::State& s) {
        // A logout or another login that came in meanwhile keeps its own Auth.
        if (s.auth.token != sent) return;
        // An id or username missing from the reply keeps the stored value, while the fields below
        // are overwritten even when empty, so a cleared nickname or an ended VIP gets through.
        if (p.id > 0) s.auth.userId = p.id;
        if (!p.username.empty()) s.auth.username = p.username;
        s.auth.nickname = p.nickname;
        s.auth.avatar = p.avatar;
        s.auth.vipExpireTime = p.vipExpireTime;
        s.auth.isVip = vip;
    });
    // Read back from the store, since the update may have been skipped for a newer login.
    r.auth = store.auth();
    r.profile = env.data ? *env.data : Json(nullptr);
    return r;
}

// The shared course of login and registration: post the body, check the reply, save the new Auth,
// then try the token with refresh. The identifier stands in for a username missing from the reply,
// and fallback is the message when the service gives none.
std::string authCall(config::Store& store, apiclient::Client& client, const char* path,
                     const Json& body, std::string_view identifier, const char* fallback,
                     bool remember) {
    const auto deadline = client.clock().now() + std::chrono::seconds(30);
    apiclient::Envelope env;
    const apiclient::Error err = client.Do(deadline, "POST", path, {}, dumpJson(body), env);
    if (err) return authResult(false, 0, apiclient::friendlyError(err), {});
    if (env.code != 200) {
        return authResult(false, env.code, blank(env.message) ? fallback : env.message, {});
    }

    LoginData d;
    if (!readLoginData(env.data, d) || d.token.empty()) {
        return authResult(false, 200, "登录响应缺少 token", {});
    }
    config::Auth a;
    a.sessionOnly = !remember;
    a.token = d.token;
    a.userId = d.userId;
    if (!blank(d.username)) {
        a.username = d.username;
    } else if (!blank(identifier)) {
        a.username = std::string(identifier);
    }
    a.nickname = d.nickname;
    a.isVip = d.isVip;
    a.vipExpireTime = d.vipExpireTime;
    loginTimeNow(a);

    config::Auth previous;
    const std::string saveErr = store.update([&](config::State& s) {
        // Taken inside the update, so it is exactly the Auth being replaced, even if the store
        // changed during the request.
        previous = s.auth;
        config::setAuth(s, a);
    });
    if (!saveErr.empty()) {
        // The caller is told the login failed, so the core must not go on
        // using it either (nor write it out with a later change).
        store.update([&](config::State& s) {
            // Puts the old login back only while the store still holds this one; a login made in
            // between stays.
            if (s.auth.token == a.token) s.auth = previous;
        });
        return authResult(false, 200, "保存登录态失败", {});
    }

    // A token the service refuses at once is no login, whatever the login
    // reply said.
    if (refresh(store, client).expired) return authResult(false, 401, kExpiredText, {});
    // The Auth comes from the store rather than from a, because refresh may have filled in the
    // profile fields.
    return authResult(true, 200, env.message, store.auth());
}

}  // namespace

// The first form that parses decides, and text in none of them counts as not VIP. "2030-01-01
// 00:00:00" fails the first parser at the blank where it wants a T, and is then read as local
// time.
bool vipActive(std::string_view text, std::chrono::system_clock::time_point now) {
    const std::string_view s = trimUnicodeSpace(text);
    if (s.empty()) return false;
    if (auto t = parseRfc3339(s)) return after(*t, now);
    if (auto t = parseLocalDateTime(s)) return after(*t, now);
    if (auto t = parseUnixSeconds(s)) return after(*t, now);
    return false;
}

std::string login(config::Store& store, apiclient::Client& client, std::string_view identifier,
                  std::string_view password, bool remember) {
    Json body = Json::object();
    body["username"] = std::string(trimUnicodeSpace(identifier));
    // Sent untrimmed, as blanks can be part of a password.
    body["password"] = std::string(password);
    return authCall(store, client, "/users/login", body, identifier, "登录失败", remember);
}

std::string registerAccount(config::Store& store, apiclient::Client& client,
                            std::string_view username, std::string_view email,
                            std::string_view password, std::string_view code) {
    Json body = Json::object();
    body["username"] = std::string(trimUnicodeSpace(username));
    body["email"] = std::string(trimUnicodeSpace(email));
    body["password"] = std::string(password);
    body["code"] = std::string(trimUnicodeSpace(code));
    body["register_source"] = "windows";
    return authCall(store, client, "/users/register", body, username, "注册失败", true);
}

std::string logout(config::Store& store, apiclient::Client& client) {
    if (!store.token().empty()) {
        const auto deadline = client.clock().now() + std::chrono::seconds(10);
        apiclient::Envelope env;
        // The outcome is ignored: the local login is cleared below even if the service cannot be
        // reached. The call comes first because clearing the Auth drops the token it is about.
        client.Do(deadline, "POST", "/users/logout", {}, std::string("{}"), env);
    }
    store.update([](config::State& s) { config::clearAuth(s); });
    return "{\"ok\":true}";
}

std::string refreshProfile(config::Store& store, apiclient::Client& client) {
    return refreshText(refresh(store, client));
}

}  // namespace qv::core
