// The controller's process-wide objects in one set (see
// shell/base/base_objects.h): the action handled last, the action trace and
// the reload flag of the page loader.
#pragma once

#include <functional>

#include "native/windows/app/canvas/framework/framework_objects.h"
#include "native/windows/app/canvas/toolkit/action.h"

namespace qv {

struct ControllerObjects {
    canvas::Action lastAction;
    std::function<void(const canvas::Action&)> trace;
    // Set only around a reload that keeps the user's place in the page.
    bool keepPageState = false;
};

// The installed set; a default one until a set is installed.
ControllerObjects& controllerObjects();
// Makes objects the installed set (null: the default); returns the one replaced.
ControllerObjects* installObjects(ControllerObjects* objects);

// Fresh base, toolkit, model, framework and controller objects for the
// scope's lifetime. The player's are not among them: the controller reaches
// the player only through player/playback.h, which its tests replace.
struct FreshController {
    canvas::FreshFramework below;
    FreshSet<ControllerObjects> controller;
};

}  // namespace qv
