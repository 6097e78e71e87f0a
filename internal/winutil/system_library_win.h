// An entry point of a system library, loaded on first use from the system
// folder only (never the program's folder or the current one) and kept for
// the rest of the run. A library that is only needed by some runs (the
// shell for a link, the video devices for bullet comments) is then not
// imported, and costs no memory in a run that does not use it.
#pragma once

#include <windows.h>

namespace qv::winutil {

// Fn is the entry's pointer type; null when the library or the entry is
// missing. Callers keep the result (the library stays loaded).
template <typename Fn>
Fn systemEntry(const wchar_t* library, const char* name) {
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace qv::winutil
