// Starting child processes: every child of the program starts here (the
// updater now; mpv and the updater's restart of the program later), so no
// child inherits a handle it was not given.
//
// Pipes are made with neither end inheritable. At the start the child's own
// ends are duplicated as inheritable for the CreateProcess call alone and
// named in an explicit handle list (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), so a
// child gets exactly its standard handles, and a CreateProcess elsewhere in
// the program never picks up a pipe meant for another child. Windows only.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <optional>
#include <string>

#include "internal/winutil/handles.h"

namespace qv::winutil {

struct Pipe {
    Handle read;
    Handle write;
};

// A pipe with neither end inheritable; 0 or the Windows error code.
DWORD makePipe(Pipe& out);

// The NUL device for writing, not inheritable (a child's discarded stream).
Handle openNulForWriting();

struct ChildStart {
    std::wstring application;  // full path; never searched for
    std::wstring commandLine;  // the whole line, program name quoted by the caller
    std::wstring directory;    // working folder; empty: the parent's
    // The child's standard handles (null: none). They may be, and should be,
    // non-inheritable: the child gets its own inheritable duplicates.
    HANDLE stdInput = nullptr;
    HANDLE stdOutput = nullptr;
    HANDLE stdError = nullptr;
    DWORD flags = 0;  // creation flags such as CREATE_NO_WINDOW
    // Leave the parent's job when the job allows it; else start inside it.
    bool breakawayFromJob = false;
    // "NAME=value" entries, each ended by L'\0'; none: the parent's environment.
    std::optional<std::wstring> environment;
};

struct Child {
    Handle process;
    DWORD processId = 0;
};

// Starts the child; 0 or the Windows error code of the failed start.
DWORD startChild(const ChildStart& start, Child& out);

}  // namespace qv::winutil

#endif  // _WIN32
