// File operations on Windows, on UTF-16 paths.
#include <windows.h>

#include <algorithm>

#include "internal/config/files.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/system_message.h"
#include "internal/winutil/wide.h"

namespace qv::config::files {

namespace {

using winutil::systemMessage;

// Takes the code as an argument, so callers pass the GetLastError value of the call that failed.
std::string failure(const std::string& op, const std::string& path, DWORD code) {
    return op + " " + path + ": " + systemMessage(code);
}

bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDir(const std::wstring& p) {
    DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates p and its missing parents; on failure names the folder that failed.
DWORD makeDirsW(const std::wstring& p, std::wstring& failed) {
    // The innermost folder is tried first; parents are visited only if that fails, so the usual
    // case of an existing folder costs one lookup.
    if (isDir(p) || CreateDirectoryW(p.c_str(), nullptr)) return 0;
    DWORD e = GetLastError();
    // CreateDirectoryW makes a single level and gives this code when a folder above is missing.
    if (e == ERROR_PATH_NOT_FOUND) {
        std::wstring parent = p;
        while (!parent.empty() && isSep(parent.back())) parent.pop_back();
        size_t cut = parent.find_last_of(L"\\/");
        if (cut != std::wstring::npos && cut > 0) {
            DWORD pe = makeDirsW(parent.substr(0, cut), failed);
            // failed was already set by the inner call and is passed up unchanged, so the message
            // names the ancestor that could not be made and not the folder first asked for.
            if (pe != 0) return pe;
            if (CreateDirectoryW(p.c_str(), nullptr)) return 0;
            e = GetLastError();
        }
    }
    // Another process may have created the folder between the check and the call. With a plain
    // file of that name, the code is reported as an error.
    if (e == ERROR_ALREADY_EXISTS && isDir(p)) return 0;
    failed = p;
    return e;
}

using winutil::Handle;

}  // namespace

std::string appDataFolder() {
    // The size query counts the terminating NUL, the second call does not: a value of four
    // characters gives 5, then 4. The resize drops the spare character, which would otherwise end
    // up in the path.
    DWORD n = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (n == 0) return "";
    std::wstring v(n, L'\0');
    n = GetEnvironmentVariableW(L"APPDATA", v.data(), n);
    v.resize(n);
    return winutil::toUtf8(v);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    std::string d = dir;
    // The separator after a drive colon is kept, because "C:" alone means the current folder of
    // that drive and not its root.
    while (d.size() > 1 && (d.back() == '\\' || d.back() == '/') && d[d.size() - 2] != ':') {
        d.pop_back();
    }
    if (d.empty() || d.back() == '\\' || d.back() == '/') return d + name;
    return d + "\\" + name;
}

std::string makeDirs(const std::string& dir) {
    if (dir.empty()) return "";
    std::wstring failed;
    DWORD e = makeDirsW(winutil::toWide(dir), failed);
    if (e == 0) return "";
    return failure("mkdir", winutil::toUtf8(failed), e);
}

Read readFile(const std::string& path, std::string& data, std::string& err) {
    // The sharing flags let other handles read, write, rename or delete the file while it is open
    // here.
    Handle f(CreateFileW(winutil::toWide(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
        DWORD e = GetLastError();
        // A missing parent folder also counts as Missing, since the file cannot exist either way;
        // err stays untouched.
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Read::Missing;
        err = failure("open", path, e);
        return Read::Failed;
    }
    data.clear();
    char buf[65536];
    for (;;) {
        // A successful read of zero bytes marks the end of the file, so success alone does not end
        // the loop.
        DWORD n = 0;
        if (!ReadFile(f.get(), buf, sizeof buf, &n, nullptr)) {
            err = failure("read", path, GetLastError());
            return Read::Failed;
        }
        if (n == 0) break;
        data.append(buf, n);
    }
    return Read::Ok;
}

std::string atomicWrite(const std::string& path, const std::string& data) {
    const std::string tmp = path + ".tmp";
    const std::wstring wtmp = winutil::toWide(tmp);
    // The zero share mode keeps others from opening the temporary file while it is being written,
    // and CREATE_ALWAYS empties one left from an earlier run.
    Handle f(CreateFileW(wtmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return failure("open", tmp, GetLastError());
    size_t done = 0;
    while (done < data.size()) {
        // WriteFile takes a 32-bit count, so the size is capped at 1 MiB before the cast; a larger
        // size_t would be cut off. 2.5 MiB goes out in three writes if each is taken whole.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1 << 20));
        DWORD n = 0;
        if (!WriteFile(f.get(), data.data() + done, chunk, &n, nullptr)) {
            return failure("write", tmp, GetLastError());
        }
        done += n;
    }
    // Must precede the move: the handle shares nothing, so renaming the file while it is open
    // would fail with a sharing violation.
    if (!winutil::closeChecked(f)) return failure("close", tmp, GetLastError());
    // Without the flag the move fails as soon as path exists, which is the case on each save after
    // the first.
    if (!MoveFileExW(wtmp.c_str(), winutil::toWide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return failure("rename", tmp + " " + path, GetLastError());
    }
    return "";
}

}  // namespace qv::config::files
