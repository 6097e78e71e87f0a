// Which proxy a target goes through, from the proxy variables.
#include <gtest/gtest.h>

#include "internal/apiclient/transport_common.h"

namespace qv::apiclient::transport_detail {
namespace {

TEST(ProxyChoice, Table) {
    const ProxyEnv env{"http://proxy:3128", "proxy-s:8443",
                       "corp.example, .internal.test, 10.0.0.7, api.test:8080"};
    // An empty want means a direct connection. The loopback rows expect that although the
    // exception list does not name those hosts.
    struct Case {
        const char* name;
        ProxyEnv env;
        const char* scheme;
        const char* host;
        int port;
        const char* want;
    } cases[] = {
        {"http target", env, "http", "svc.example.com", 80, "http://proxy:3128"},
        {"https target takes HTTPS_PROXY, scheme added", env, "https", "svc.example.com", 443,
         "http://proxy-s:8443"},
        {"https without HTTPS_PROXY goes direct",
         {"http://p:1", "", ""},
         "https",
         "a.com",
         443,
         ""},
        {"no variables", {}, "http", "a.com", 80, ""},
        {"loopback name", env, "http", "localhost", 80, ""},
        {"loopback address", env, "http", "127.0.0.1", 18080, ""},
        {"loopback IPv6", env, "http", "[::1]", 80, ""},
        {"NO_PROXY name", env, "http", "corp.example", 80, ""},
        {"NO_PROXY name covers subdomains", env, "http", "a.b.corp.example", 80, ""},
        {"NO_PROXY name is not a bare suffix", env, "http", "notcorp.example", 80,
         "http://proxy:3128"},
        {"leading dot matches subdomains", env, "http", "x.internal.test", 80, ""},
        {"leading dot not the domain itself", env, "http", "internal.test", 80,
         "http://proxy:3128"},
        {"IP entry", env, "http", "10.0.0.7", 80, ""},
        {"entry with port matches that port", env, "http", "api.test", 8080, ""},
        {"entry with port, other port", env, "http", "api.test", 80, "http://proxy:3128"},
        {"upper-case host", env, "http", "CORP.EXAMPLE", 80, ""},
        {"star", {"http://p:1", "", " * "}, "http", "any.where", 80, ""},
        {"star dot", {"http://p:1", "", "*.svc.test"}, "http", "a.svc.test", 80, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name in the list must match whole or after a dot: "a.b.corp.example" goes direct,
        // while "notcorp.example" ends in the same letters and still takes the proxy. An entry
        // with a port needs both parts, so "api.test" goes direct on 8080 and not on 80.
        EXPECT_EQ(proxyFor(c.env, c.scheme, c.host, c.port), c.want);
    }
}

TEST(ProxyChoice, HostPortForWinHttp) {
    // want is host and port alone, without scheme, credentials or closing slash. A URL that names
    // no port gets 80, and an IPv6 address keeps its brackets so that its colons are not taken for
    // the port's.
    struct Case {
        const char* url;
        bool ok;
        const char* want;
    } cases[] = {
        {"http://proxy:3128", true, "proxy:3128"},
        {"http://user:pw@proxy:3128/", true, "proxy:3128"},
        {"HTTP://proxy", true, "proxy:80"},
        {"http://[fd00::1]:3128", true, "[fd00::1]:3128"},
        {"http://[fd00::1]", true, "[fd00::1]:80"},
        {"socks5://proxy:1080", false, ""},
        {"https://proxy:443", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string hp;
        // Only the http scheme is accepted, in either letter case; the socks5 and https rows must
        // be refused.
        EXPECT_EQ(httpProxyHostPort(c.url, hp), c.ok);
        // The output is compared only after success, so the test makes no promise about what hp
        // holds after a refusal.
        if (c.ok) {
            EXPECT_EQ(hp, c.want);
        }
    }
}

}  // namespace
}  // namespace qv::apiclient::transport_detail
