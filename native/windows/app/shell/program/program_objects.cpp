/*
 * Forwards the program's object set to InstalledSet and hands the model the upper layers'
 * implementations.
 */
#include "native/windows/app/shell/program/program_objects.h"

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/pages/comments.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/shell/model/app_seams.h"

namespace qv {

// FreshProgram declares its seams member last, so this runs once its fresh sets are in place.
UpperLayerSeams::UpperLayerSeams() {
    setNavigator(&controller::controllerNavigator());
    setCommentLoader(&pages::pageCommentLoader());
    setPlayback(&player::playerPlayback());
}

ProgramObjects& programObjects() { return InstalledSet<ProgramObjects>::current(); }

ProgramObjects* installObjects(ProgramObjects* objects) {
    return InstalledSet<ProgramObjects>::install(objects);
}

}  // namespace qv
