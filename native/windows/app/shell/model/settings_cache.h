// Saving the user's settings through the core. Every save sends the whole
// record to qv_save_settings; the saves run one after another on a worker in
// the order they were started, so the core always ends up with the newest
// record, and each carries a sequence number so that only the reply of the
// newest save replaces the settings in memory.
//
// The draft, setSetting and storeSettings are operations of AppState
// (app_state.h); the worker bodies and their UI-thread replies are here.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/platform.h"

namespace qv {

class AppState;

// The members a page save wrote into the settings: their values before and
// after, so that a refused save can be taken back.
struct SettingsEdit {
    struct Member {
        std::string key;
        bool existed = false;
        JsonValue before;
        JsonValue after;
    };
    std::vector<Member> members;
};

// Queues job on the settings writer: jobs run one at a time, oldest first,
// on a worker thread. False when no worker could be started (the job is dropped).
bool queueSettingsWrite(Closure job);

// One value changed by the player.
void saveSettingTask(AppState* state, uint64_t sequence, const std::string& settingsJson);
void onSettingSaved(AppState* state, uint64_t sequence, const std::string& reply);

// The settings page's draft.
// The stored volume (0..100) of a settings record; 80 when it has none.
int32_t storedVolume(const JsonValue& settings);

void saveSettingsTask(AppState* state, uint64_t sequence, const std::string& settingsJson,
                      const SettingsEdit& edit, const Closure& onStored);
void onSettingsSaved(AppState* state, uint64_t sequence, const std::string& reply,
                     const SettingsEdit& edit, const Closure& onStored);

// Restoring the defaults.
void resetSettingsTask(AppState* state, uint64_t sequence, const Closure& onStored);
void onSettingsReset(AppState* state, uint64_t sequence, const std::string& reply,
                     const Closure& onStored);

}  // namespace qv
