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

// The Windows tree's instance, brushes, field font and traces
// (app_main_win.cpp) and the main window's back buffer, logo and paint
// observer (main_paint_win.cpp) are graphics objects of the base set, so
// that they go before GDI+ stops.
struct ProgramObjects {
    MainWindowState mainWindow;
    // Made on first use.
    std::shared_ptr<canvas::EditControlBackend> fieldBackend;
};

// The installed set; a default one until a set is installed.
ProgramObjects& programObjects();
// Makes objects the installed set (null: the default); returns the one replaced.
ProgramObjects* installObjects(ProgramObjects* objects);

// Installs in the current model set the seams that AppState's operations
// above the model run on (app_seams.h): the controller's navigator, the
// pages' comment loader, the player's playback.
struct UpperLayerSeams {
    UpperLayerSeams();
};

// Fresh objects of every layer for the scope's lifetime, with the upper
// layers' seams installed: the program's world at start-up and in its tests.
struct FreshProgram {
    FreshController below;
    FreshSet<player::PlayerObjects> player;
    FreshSet<ProgramObjects> program;
    UpperLayerSeams seams;
};

}  // namespace qv
