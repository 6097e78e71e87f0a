// Test helper: closes the updater's message boxes (caption "Lumavo更新") as
// they appear and logs their text, one line each ("alert: TEXT", line feeds
// as "\n"), to the file given, after a first line "watching". Runs until it
// is ended.
#include <windows.h>

#include <cstdio>
#include <string>

#include "internal/winutil/wide.h"

namespace {

const wchar_t* logPath = nullptr;

BOOL CALLBACK onWindow(HWND w, LPARAM) {
    wchar_t cls[64], title[256];
    if (!GetClassNameW(w, cls, 64) || std::wstring(cls) != L"#32770") return TRUE;
    if (!GetWindowTextW(w, title, 256) || std::wstring(title) != L"Lumavo更新") return TRUE;
    wchar_t text[4096] = L"";
    GetDlgItemTextW(w, 0xFFFF, text, 4096);  // the message box's text control
    std::string line = qv::winutil::toUtf8(text);
    for (size_t at = 0; (at = line.find('\n', at)) != std::string::npos;)
        line.replace(at, 1, "\\n");
    for (size_t at = 0; (at = line.find('\r', at)) != std::string::npos;) line.erase(at, 1);
    if (FILE* f = _wfopen(logPath, L"ab")) {
        std::fprintf(f, "alert: %s\n", line.c_str());
        std::fclose(f);
    }
    PostMessageW(w, WM_COMMAND, IDOK, 0);
    // Do not log the same box twice while it closes.
    SetWindowTextW(w, L"closing");
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    logPath = argv[1];
    // Tells the test that the watch has begun.
    if (FILE* f = _wfopen(logPath, L"ab")) {
        std::fprintf(f, "watching\n");
        std::fclose(f);
    }
    for (;;) {
        EnumWindows(onWindow, 0);
        Sleep(50);
    }
}
