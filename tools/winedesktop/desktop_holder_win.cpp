// Keeps a Wine prefix's desktop up while the tests run.
//
// Wine starts its desktop process (explorer.exe /desktop) from the first
// program that needs a window and ends it a moment after the last one has
// gone. Started from a test, it holds on to that test's standard error (Wine
// hands it on to every process it starts), and CTest waits for that output to
// close long after the test has ended. qv_prepare_wine starts this program
// first, detached from every output, so the desktop starts from here and
// stays up until the wineserver stops. It needs nothing of the project.
//
// Once it is on the desktop it writes the file "ready" in its working
// folder; a second one, while the first still runs, only writes that file.
#include <windows.h>

namespace {

void sayReady() {
    HANDLE file = CreateFileW(L"ready", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Named objects belong to the prefix's wineserver: one holder per prefix.
    HANDLE one = CreateMutexW(nullptr, FALSE, L"Local\\qv-desktop-holder");
    if (one == nullptr) return 1;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        sayReady();
        return 0;
    }
    // Any window puts the process on the desktop; this one is never seen.
    HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (window == nullptr) return 1;
    sayReady();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
