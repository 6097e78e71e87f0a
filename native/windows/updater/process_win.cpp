#include "native/windows/updater/process_win.h"

#include <vector>

namespace qv::updater {

using winutil::Handle;

std::wstring environmentBlock(const std::wstring& drop, const std::wstring& add) {
    std::wstring out;
    wchar_t* env = GetEnvironmentStringsW();
    const std::wstring prefix = drop + L"=";
    for (const wchar_t* p = env; p && *p; p += wcslen(p) + 1) {
        std::wstring entry(p);
        if (_wcsnicmp(entry.c_str(), prefix.c_str(), prefix.size()) == 0) continue;
        out += entry;
        out += L'\0';
    }
    if (env) FreeEnvironmentStringsW(env);
    if (!add.empty()) {
        out += add;
        out += L'\0';
    }
    out += L'\0';
    return out;
}

DWORD startProcess(const std::wstring& program, const std::wstring& environment, bool pipeOutput,
                   Started& out) {
    const std::wstring dir = program.substr(0, program.find_last_of(L"\\/"));
    // The child's end alone is inheritable, and only it is in the handle list.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (pipeOutput) {
        HANDLE r = nullptr, w = nullptr;
        if (!CreatePipe(&r, &w, &inherit, 0)) return GetLastError();
        readEnd.reset(r);
        writeEnd.reset(w);
        SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    }
    Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_EXISTING, 0, nullptr));

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nul.get();
    si.StartupInfo.hStdOutput = pipeOutput ? writeEnd.get() : nul.get();
    si.StartupInfo.hStdError = nul.get();
    HANDLE list[2] = {nul.get(), writeEnd.get()};
    const DWORD count = pipeOutput ? 2 : 1;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attrs(size);
    si.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrs.data());
    if (!InitializeProcThreadAttributeList(si.lpAttributeList, 1, 0, &size)) return GetLastError();
    struct Done {
        LPPROC_THREAD_ATTRIBUTE_LIST l;
        ~Done() { DeleteProcThreadAttributeList(l); }
    } done{si.lpAttributeList};
    if (!UpdateProcThreadAttribute(si.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, list,
                                   count * sizeof(HANDLE), nullptr, nullptr)) {
        return GetLastError();
    }
    std::wstring cmd = L"\"" + program + L"\"";
    std::wstring env = environment;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, env.data(),
                        dir.c_str(), &si.StartupInfo, &pi)) {
        return GetLastError();
    }
    Handle thread(pi.hThread);
    out.process.reset(pi.hProcess);
    out.output = std::move(readEnd);
    return 0;
}

}  // namespace qv::updater
