// Starting the GUI program from the updater. Every child the updater starts
// goes through startProcess, so it gets exactly the handles it is given.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "internal/winutil/handles.h"

namespace qv::updater {

struct Started {
    winutil::Handle process;
    winutil::Handle output;  // read end of its standard output, when piped
};

// Starts `program` (full path, no arguments) in its own folder with the
// given environment ("NAME=value" entries, each ended by a null character),
// through the one child-process start of the project. With pipeOutput its
// standard output comes back through Started::output. 0 or the error code.
DWORD startProcess(const std::wstring& program, const std::wstring& environment, bool pipeOutput,
                   Started& out);

// The updater's own environment entries, without any entry of `drop` and
// with `add` ("NAME=value") appended when not empty.
std::wstring environmentBlock(const std::wstring& drop, const std::wstring& add);

}  // namespace qv::updater
