/*
 * Converts between UTF-8 text and paths by way of char8_t strings, which std::filesystem takes as
 * UTF-8 whatever the system's code page.
 */
#include "internal/winupdate/file_system.h"

namespace qv::winupdate {

std::string pathText(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

fs::path pathFromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

fs::path joinName(const fs::path& dir, std::string_view name) {
    fs::path out = dir;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        // Empty parts are skipped, since appending an absolute path would replace dir; "/a//b"
        // adds just a and b.
        if (slash > start) out /= pathFromUtf8(name.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

}  // namespace qv::winupdate
