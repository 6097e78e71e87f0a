// The Windows program's process-wide objects in one set (see
// shell/base/base_objects.h), and FreshProgram, the set of every layer that
// runProgram holds on its stack for the program's lifetime.
#pragma once

#include <memory>

#include "native/windows/app/controller/controller_objects.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/shell/program/main_window.h"

namespace qv {

namespace canvas {
class EditControlBackend;  // text_fields_win.cpp
}

// The Windows tree's own, each defined in its _win file.
struct ProcessObjects;    // app_main_win.cpp: instance, brushes, field font, traces
struct MainPaintObjects;  // main_paint_win.cpp: back buffer, logo, paint observer

struct ProgramObjects {
    MainWindowState mainWindow;
    // Made on first use. Their GDI and GDI+ objects are released by the
    // shut-down in runProgram's order, before GDI+ stops.
    std::shared_ptr<ProcessObjects> process;
    std::shared_ptr<MainPaintObjects> paint;
    std::shared_ptr<canvas::EditControlBackend> fieldBackend;
};

// The installed set; a default one until a set is installed.
ProgramObjects& programObjects();
// Makes objects the installed set (null: the default); returns the one replaced.
ProgramObjects* installObjects(ProgramObjects* objects);

// Fresh objects of every layer for the scope's lifetime.
struct FreshProgram {
    FreshController below;
    FreshSet<player::PlayerObjects> player;
    FreshSet<ProgramObjects> program;
};

}  // namespace qv
