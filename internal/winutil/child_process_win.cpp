/*
 * Starts a child process that inherits its standard handles and no others. startChild duplicates
 * the given handles as inheritable, names the duplicates in an attribute list and passes that to
 * CreateProcessW; the duplicates are closed when it returns. makePipe and openNulForWriting supply
 * handles to put into a ChildStart. The caller's own handles stay open, so a reader of a child's
 * pipe sees its end only after closing its own write end too.
 */
#include "internal/winutil/child_process_win.h"

#include <vector>

namespace qv::winutil {

namespace {

// The attribute list of one CreateProcess call, with its one release path.
class AttributeList {
  public:
    explicit AttributeList(DWORD count) {
        SIZE_T size = 0;
        // This call is meant to fail: with no list given it just reports the size needed.
        InitializeProcThreadAttributeList(nullptr, count, 0, &size);
        buffer_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        if (InitializeProcThreadAttributeList(list, count, 0, &size)) list_ = list;
    }
    ~AttributeList() {
        if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::vector<char> buffer_;
    // Points into buffer_, which must not be resized while the list is in use; null when the setup
    // failed.
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

// On failure out keeps what it held; on success any earlier handles in it are closed.
DWORD makePipe(Pipe& out) {
    // Null security attributes: neither end is inheritable from the start.
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return GetLastError();
    out.read.reset(read);
    out.write.reset(write);
    return 0;
}

// If the open fails, the Handle holds INVALID_HANDLE_VALUE, which counts as empty and which
// startChild treats as no handle.
Handle openNulForWriting() {
    return Handle(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
}

DWORD startChild(const ChildStart& start, Child& out) {
    // Inheritable duplicates of the child's handles, alive for this call only;
    // the same handle given twice (stdout and stderr) is listed once.
    std::vector<Handle> copies;
    // Parallel lists: listed[i] is the inheritable duplicate of sources[i].
    std::vector<HANDLE> sources, listed;
    DWORD failed = 0;
    auto forChild = [&](HANDLE h) -> HANDLE {
        if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (sources[i] == h) return listed[i];
        }
        HANDLE copy = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                             DUPLICATE_SAME_ACCESS)) {
            failed = GetLastError();
            return nullptr;
        }
        copies.emplace_back(copy);
        sources.push_back(h);
        listed.push_back(copy);
        return copy;
    };

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = forChild(start.stdInput);
    si.StartupInfo.hStdOutput = forChild(start.stdOutput);
    si.StartupInfo.hStdError = forChild(start.stdError);
    // Tested separately because forChild returns null both for a failed duplication and for a
    // stream that was not given.
    if (failed != 0) return failed;

    // With nothing to hand over the child inherits nothing at all.
    AttributeList attributes(1);
    const bool inherit = !listed.empty();
    if (inherit) {
        // The attribute list stores the address of listed's data, not a copy, so listed must stay
        // unchanged until CreateProcessW has run.
        if (attributes.get() == nullptr ||
            !UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                       listed.data(), listed.size() * sizeof(HANDLE), nullptr,
                                       nullptr)) {
            return GetLastError();
        }
        si.lpAttributeList = attributes.get();
    }

    DWORD flags = start.flags | EXTENDED_STARTUPINFO_PRESENT;
    void* environment = nullptr;
    std::wstring block;
    if (start.environment) {
        // A Unicode block ends with an extra null: "A=1\0" becomes "A=1\0\0".
        block = *start.environment + L'\0';
        environment = block.data();
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }
    const wchar_t* dir = start.directory.empty() ? nullptr : start.directory.c_str();
    // CreateProcessW may write into the command line, so it gets a copy, renewed before a second
    // try.
    std::wstring cmd = start.commandLine;
    PROCESS_INFORMATION pi{};
    BOOL started = FALSE;
    if (start.breakawayFromJob) {
        started = CreateProcessW(start.application.c_str(), cmd.data(), nullptr, nullptr, inherit,
                                 flags | CREATE_BREAKAWAY_FROM_JOB, environment, dir,
                                 &si.StartupInfo, &pi);
    }
    // Any failure of the breakaway start leads here, not just a job that forbids it; the error
    // returned is then that of this second try.
    if (!started) {
        cmd = start.commandLine;
        started = CreateProcessW(start.application.c_str(), cmd.data(), nullptr, nullptr, inherit,
                                 flags, environment, dir, &si.StartupInfo, &pi);
    }
    if (!started) return GetLastError();
    out.process.reset(pi.hProcess);
    // The thread handle is not handed out; its owner closes it on return, which does not affect
    // the running child.
    Handle thread(pi.hThread);
    out.processId = pi.dwProcessId;
    return 0;
}

}  // namespace qv::winutil
