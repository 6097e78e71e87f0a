/*
 * Cuts an address into pieces from the outside in: fragment, scheme, query and authority come off
 * one after the other, and what is left is the path. Each cut narrows the same view, so the order
 * matters: a "?" inside the fragment is not taken for a query, nor an "@" inside the query for
 * user info. The host is checked while still escaped and decoded afterwards, and the path is
 * decoded before its extension is looked for. A broken fragment, host or path ends the parse with
 * nullopt, while query and user info are dropped without decoding.
 */
#include "internal/cdn/address.h"

#include "internal/codec/text.h"

namespace qv::cdn {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

using codec::hexDigitValue;
using codec::lowerAscii;

// Percent-decodes s; a "%" not followed by two hexadecimal digits fails.
std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        // Both digits must lie inside s: "%4" has size 2 and fails at i = 0, while "%41" has size
        // 3 and passes.
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hexDigitValue(s[i + 1]);
        int lo = hexDigitValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

// ":" followed by digits only, or nothing at all.
bool validOptionalPort(std::string_view port) {
    if (port.empty()) return true;
    if (port[0] != ':') return false;
    // A lone ":" passes, as the loop then has nothing to check.
    for (char c : port.substr(1)) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// Characters a host may hold unescaped: unreserved, sub-delimiters, the
// IPv6 brackets and port colon, and any byte of a non-ASCII name.
bool hostChar(char c) {
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise compare as
    // negative.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    if (isAlpha(c) || isDigit(c)) return true;
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '[':
        case ']':
        case '<':
        case '>':
        case '"':
            return true;
        default:
            return false;
    }
}

std::optional<std::string> parseHost(std::string_view host) {
    // A bracketed host has colons of its own, so the port is looked for after the last "]"; in
    // "[::1]:443" that leaves ":443".
    if (!host.empty() && host[0] == '[') {
        auto close = host.rfind(']');
        if (close == std::string_view::npos) return std::nullopt;
        if (!validOptionalPort(host.substr(close + 1))) return std::nullopt;
    } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
        if (!validOptionalPort(host.substr(colon))) return std::nullopt;
    }
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (host[i] == '%') {
            // Escapes in a host only stand for bytes of a non-ASCII name (or "%"
            // itself, as in an IPv6 zone).
            if (i + 2 >= host.size() || hexDigitValue(host[i + 2]) < 0) return std::nullopt;
            int hi = hexDigitValue(host[i + 1]);
            bool percent = host[i + 1] == '2' && host[i + 2] == '5';
            // "%41" has hi = 4 and fails, "%C3" has hi = 12 and passes; a first character that is
            // no digit gives a negative hi and fails here too.
            if (hi < 8 && !percent) return std::nullopt;
            i += 2;
        } else if (!hostChar(host[i])) {
            return std::nullopt;
        }
    }
    return unescape(host);
}

// Expects a host that parseHost accepted. In "[::1]" the text from the last colon is ":1]", which
// is no port, so nothing is cut there; the brackets go last because a port may follow them.
std::string hostnameOf(std::string_view host) {
    auto colon = host.rfind(':');
    if (colon != std::string_view::npos && validOptionalPort(host.substr(colon))) {
        host = host.substr(0, colon);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return std::string(host);
}

std::string extensionOf(std::string_view path) {
    // Scans backwards and stops at the last "/", so "/v.1/play" gives no extension.
    for (std::size_t i = path.size(); i-- > 0 && path[i] != '/';) {
        if (path[i] == '.') return std::string(path.substr(i));
    }
    return {};
}

}  // namespace

std::optional<Address> parseAddress(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    }
    Address a;
    std::string_view rest = text;
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        // Decoded just to reject broken escapes; the result is dropped.
        if (!unescape(rest.substr(hash + 1))) return std::nullopt;
        rest = rest.substr(0, hash);
    }

    // Scheme: a letter, then letters, digits, "+", "-" or ".", up to ":".
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (isAlpha(c)) continue;
        // A digit or sign in first place ends the search without a scheme rather than failing, so
        // such text is read as a relative reference.
        if ((isDigit(c) || c == '+' || c == '-' || c == '.') && i > 0) continue;
        if (c == ':') {
            if (i == 0) return std::nullopt;
            for (char s : rest.substr(0, i)) a.scheme.push_back(lowerAscii(s));
            rest = rest.substr(i + 1);
        }
        break;
    }

    if (auto q = rest.find('?'); q != std::string_view::npos) rest = rest.substr(0, q);
    if (!a.scheme.empty() && (rest.empty() || rest[0] != '/')) {
        return a;  // opaque form such as "mailto:x": no host, no path
    }
    if (rest.substr(0, 2) == "//") {
        std::string_view authority = rest.substr(2);
        auto slash = authority.find('/');
        if (slash != std::string_view::npos) {
            rest = authority.substr(slash);
            authority = authority.substr(0, slash);
        } else {
            rest = {};
        }
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            authority = authority.substr(at + 1);
        }
        auto host = parseHost(authority);
        if (!host) return std::nullopt;
        a.hostname = hostnameOf(*host);
    }
    // Without "//" the host name stays empty and all of rest is path.
    auto path = unescape(rest);
    if (!path) return std::nullopt;
    a.path = std::move(*path);
    a.extension = extensionOf(a.path);
    return a;
}

bool isWebScheme(const Address& a) { return a.scheme == "http" || a.scheme == "https"; }

}  // namespace qv::cdn
