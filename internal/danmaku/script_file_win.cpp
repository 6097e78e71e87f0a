/*
 * Stores a script as a new file below the Windows temporary folder. Paths stay UTF-16 through all
 * system calls and become UTF-8 only for the caller and for error texts. writeScriptFile creates
 * the folder with makeDirs, claims an unused name, writes the text in pieces and checks the close.
 */
#include <windows.h>

#include <algorithm>

#include "internal/danmaku/script_file.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/system_message.h"
#include "internal/winutil/wide.h"

namespace qv::danmaku {
namespace {

using winutil::systemMessage;

std::string failure(const char* op, const std::wstring& path, DWORD code) {
    return std::string(op) + " " + winutil::toUtf8(path) + ": " + systemMessage(code);
}

std::wstring tempFolder() {
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // GetTempPathW returns 0 on failure and the needed size when the buffer is too small. Both
    // cases fall back to the current folder.
    std::wstring base = (n > 0 && n <= MAX_PATH) ? std::wstring(buf, n) : std::wstring(L".\\");
    if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
    return base + L"quorvex-danmaku";
}

// Creates dir and its missing parents.
std::string makeDirs(const std::wstring& dir) {
    // Visits each prefix that ends before a separator: "C:\\Temp\\a" gives "C:", "C:\\Temp" and
    // the full path.
    for (std::size_t i = 0; i <= dir.size(); ++i) {
        if (i != dir.size() && dir[i] != L'\\' && dir[i] != L'/') continue;
        std::wstring part = dir.substr(0, i);
        // Skip "C:" and the empty head of a "\\server\share" path.
        if (part.empty() || part.back() == L':' || part.back() == L'\\') continue;
        if (CreateDirectoryW(part.c_str(), nullptr)) continue;
        DWORD err = GetLastError();
        // Creating a folder that exists can also fail with access denied, for instance where the
        // user may not write to its parent. The attributes then tell whether it is there.
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_ACCESS_DENIED) {
            DWORD attrs = GetFileAttributesW(part.c_str());
            if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) continue;
        }
        return failure("mkdir", part, err);
    }
    return {};
}

using winutil::Handle;

}  // namespace

std::string scriptFolder() { return winutil::toUtf8(tempFolder()); }

std::string writeScriptFile(std::string_view text, int64_t unixNanos, std::string& path) {
    const std::wstring dir = tempFolder();
    if (std::string err = makeDirs(dir); !err.empty()) return err;
    Handle file;
    std::wstring wpath;
    for (int tries = 0; !file; ++tries, ++unixNanos) {
        wpath = dir + L"\\dm-" + std::to_wstring(unixNanos) + L".ass";
        // CREATE_NEW: two calls in the same clock tick never share a file.
        file.reset(CreateFileW(wpath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            DWORD err = GetLastError();
            // Only a taken name moves on to the next number, for at most 1001 names.
            if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || tries >= 1000) {
                return failure("open", wpath, err);
            }
        }
    }
    // Set only once the file is open, so a failure before this leaves the caller's path untouched.
    path = winutil::toUtf8(wpath);
    std::size_t done = 0;
    while (done < text.size()) {
        // WriteFile takes a 32-bit length, so longer texts go out in pieces of at most 1 GiB.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
        DWORD written = 0;
        // A call that writes nothing counts as a failure; otherwise the loop would not end.
        if (!WriteFile(file.get(), text.data() + done, chunk, &written, nullptr) || written == 0) {
            return failure("write", wpath, GetLastError());
        }
        done += written;
    }
    if (!winutil::closeChecked(file)) return failure("close", wpath, GetLastError());
    return {};
}

}  // namespace qv::danmaku
