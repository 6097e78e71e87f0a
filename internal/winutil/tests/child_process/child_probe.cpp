// The child of the child-process tests:
//   child_probe echo   copies standard input to standard output until EOF
//   child_probe print TEXT   writes TEXT to standard output and exits
// Exit status 0, or 2 for a bad command line.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD n = 0;
    if (argc == 2 && std::strcmp(argv[1], "echo") == 0) {
        char buf[4096];
        while (ReadFile(in, buf, sizeof buf, &n, nullptr) && n > 0) {
            DWORD wrote = 0;
            if (!WriteFile(out, buf, n, &wrote, nullptr)) break;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "print") == 0) {
        WriteFile(out, argv[2], static_cast<DWORD>(std::strlen(argv[2])), &n, nullptr);
        return 0;
    }
    return 2;
}
