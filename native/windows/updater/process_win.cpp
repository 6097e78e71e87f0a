/*
 * Builds environment text for a child program and starts the program with it. The block ends each
 * entry with a null character, the form startProcess takes. The optional pipe is made before the
 * child, whose error output goes to the null device. The handles reach the caller only after a
 * successful start, so an error leaves `out` untouched.
 */
#include "native/windows/updater/process_win.h"

#include "internal/winutil/child_process_win.h"

namespace qv::updater {

std::wstring environmentBlock(const std::wstring& drop, const std::wstring& add) {
    std::wstring out;
    wchar_t* env = GetEnvironmentStringsW();
    const std::wstring prefix = drop + L"=";
    for (const wchar_t* p = env; p && *p; p += wcslen(p) + 1) {
        std::wstring entry(p);
        // Ignores case, as Windows does for names. The equals sign keeps longer names: dropping
        // PATH leaves PATHEXT.
        if (_wcsnicmp(entry.c_str(), prefix.c_str(), prefix.size()) == 0) continue;
        out += entry;
        out += L'\0';
    }
    if (env) FreeEnvironmentStringsW(env);
    if (!add.empty()) {
        out += add;
        out += L'\0';
    }
    return out;
}

DWORD startProcess(const std::wstring& program, const std::wstring& environment, bool pipeOutput,
                   Started& out) {
    winutil::Pipe pipe;
    if (pipeOutput) {
        if (DWORD e = winutil::makePipe(pipe); e != 0) return e;
    }
    winutil::Handle nul = winutil::openNulForWriting();
    winutil::ChildStart start;
    start.application = program;
    start.commandLine = L"\"" + program + L"\"";
    start.directory = program.substr(0, program.find_last_of(L"\\/"));
    start.stdOutput = pipeOutput ? pipe.write.get() : nul.get();
    start.stdError = nul.get();
    start.environment = environment;
    winutil::Child child;
    if (DWORD e = winutil::startChild(start, child); e != 0) return e;
    out.process = std::move(child.process);
    out.output = std::move(pipe.read);  // our end; the child's closes with `pipe`
    return 0;
}

}  // namespace qv::updater
