#include "native/windows/app/shell/base/link_opener.h"

#include "internal/codec/text.h"
#include "native/windows/app/shell/base/base_objects.h"

namespace qv {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return codec::equalsIgnoringAsciiCase(s.substr(0, prefix.size()), prefix);
}

ShellOpen& shellOpen() { return baseObjects().shellOpen; }

}  // namespace

std::optional<std::string> linkToOpen(std::string_view url) {
    url = codec::trimSpaceBytes(url);
    size_t schemeLen = 0;
    if (startsWithNoCase(url, "https://")) {
        schemeLen = 8;
    } else if (startsWithNoCase(url, "http://")) {
        schemeLen = 7;
    } else {
        return std::nullopt;
    }
    // The host runs to the first "/", "?" or "#"; user information is not a host.
    std::string_view rest = url.substr(schemeLen);
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.find('@') != std::string_view::npos || host.front() == ':') {
        return std::nullopt;
    }
    for (char c : url) {
        // Control characters and blanks inside would let the shell read
        // something other than what was checked.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ') return std::nullopt;
    }
    return std::string(url);
}

void setShellOpen(ShellOpen open) { shellOpen() = std::move(open); }

bool openLink(std::string_view url) {
    auto address = linkToOpen(url);
    if (!address || !shellOpen()) return false;
    return shellOpen()(*address);
}

}  // namespace qv
