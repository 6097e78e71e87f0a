// The settings draft and the saves of the settings record.
//
//   the serial writer       queueSettingsWrite
//   the draft               AppState::loadSettings
//   one value               AppState::setSetting, saveSettingTask, onSettingSaved
//   the page                AppState::storeSettings, saveSettingsTask, onSettingsSaved
//   defaults                AppState::resetSettings, resetSettingsTask, onSettingsReset
#include "native/windows/app/shell/model/settings_cache.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/model_objects.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv {

// --- the serial writer ---

namespace {

SettingsWrites& writer() { return modelObjects().settingsWrites; }

void drainSettingsWrites() {
    SettingsWrites& w = writer();
    for (;;) {
        Closure job;
        {
            std::lock_guard lock(w.mu);
            if (w.jobs.empty()) {
                w.draining = false;
                return;
            }
            job = std::move(w.jobs.front());
            w.jobs.pop_front();
        }
        job();
    }
}

// Held by the drain task: a task destroyed without running (no thread could
// be started for it) gives the queue up, so the next save starts a new one.
struct DrainTicket {
    bool ran = false;
    ~DrainTicket() {
        if (ran) return;
        SettingsWrites& w = writer();
        std::deque<Closure> dropped;
        {
            std::lock_guard lock(w.mu);
            dropped.swap(w.jobs);
            w.draining = false;
        }
    }
};

// A reply replaces the settings in memory only when no newer save has been
// started since; the newer one's reply will decide.
bool isNewestSave(const AppState& state, uint64_t sequence) {
    return sequence == state.settingsSaveSequence;
}

// The core's stored record, as opposed to a refusal {"ok":false,...}.
bool isStoredRecord(const JsonValue& reply) {
    return reply.isObject() && reply.member("ok").isNull();
}

JsonValue withoutMember(const JsonValue& object, const std::string& key) {
    JsonValue copy = makeJsonObject();
    for (const auto& [name, value] : object.asObject()) {
        if (name != key) setJsonMember(copy, name, value);
    }
    return copy;
}

// Takes a refused page save back: each member it wrote returns to its old
// value, unless something changed it again since.
void undoEdit(AppState& state, const SettingsEdit& edit) {
    if (!state.settings.isObject()) return;
    for (const SettingsEdit::Member& m : edit.members) {
        auto it = state.settings.asObject().find(m.key);
        if (it == state.settings.asObject().end()) continue;
        if (it->second.toJson() != m.after.toJson()) continue;
        if (m.existed) {
            setJsonMember(state.settings, m.key, m.before);
        } else {
            state.settings = withoutMember(state.settings, m.key);
        }
    }
}

}  // namespace

int32_t storedVolume(const JsonValue& settings) {
    const JsonValue& v = settings.member("volume");
    if (v.isNull()) return 80;
    return std::clamp(v.asInt(), 0, 100);
}

bool queueSettingsWrite(Closure job) {
    SettingsWrites& w = writer();
    {
        std::lock_guard lock(w.mu);
        w.jobs.push_back(std::move(job));
        if (w.draining) return true;
        w.draining = true;
    }
    return runAsync([ticket = std::make_shared<DrainTicket>()] {
        ticket->ran = true;
        drainSettingsWrites();
    });
}

// --- the draft ---

void AppState::loadSettings() {
    page.draftHardwareDecode = settingEnabled("hardware_decode");
    page.draftDefaultQuality = settingString("default_quality", "1080");
    page.draftAutoPlayNext = settingEnabled("auto_play_next");
    page.draftResumePlayback = settingEnabled("resume_playback");
    page.draftDanmakuEnabled = settingEnabled("danmaku_enabled");
    const JsonValue& size = settings.member("danmaku_font_size");
    page.draftDanmakuFontSize = size.isNull() ? 22 : size.asInt();
    const JsonValue& opacity = settings.member("danmaku_opacity");
    int32_t o = opacity.isNull() ? 80 : opacity.asInt();
    page.draftDanmakuOpacity = (o < 20 || o > 100) ? 80 : o;
}

// --- one value ---

void AppState::setSetting(const std::string& key, const JsonValue& value) {
    if (!settings.isObject()) settings = makeJsonObject();
    setJsonMember(settings, key, value);
    if (key == "danmaku_font_size") {
        page.draftDanmakuFontSize = value.asInt();
    } else if (key == "danmaku_enabled") {
        page.draftDanmakuEnabled = value.asBool();
    }
    if (route.page == PageKind::Settings) repaint();
    uint64_t sequence = ++settingsSaveSequence;
    // A refused or lost save of one value keeps the value in memory.
    queueSettingsWrite([state = this, sequence, json = settings.toJson()] {
        saveSettingTask(state, sequence, json);
    });
}

void saveSettingTask(AppState* state, uint64_t sequence, const std::string& settingsJson) {
    std::string reply = takeCoreString(coreApi().qv_save_settings(settingsJson.c_str()));
    postToUi([state, sequence, reply] { onSettingSaved(state, sequence, reply); });
}

void onSettingSaved(AppState* state, uint64_t sequence, const std::string& reply) {
    JsonValue parsed = parseJson(reply);
    if (!isStoredRecord(parsed)) return;
    if (isNewestSave(*state, sequence)) state->settings = parsed;
}

// --- the settings page ---

void AppState::storeSettings(Closure onStored) {
    if (!settings.isObject()) settings = makeJsonObject();
    const std::pair<const char*, JsonValue> draft[] = {
        {"hardware_decode", makeJsonBool(page.draftHardwareDecode)},
        {"default_quality", makeJsonString(page.draftDefaultQuality)},
        {"auto_play_next", makeJsonBool(page.draftAutoPlayNext)},
        {"resume_playback", makeJsonBool(page.draftResumePlayback)},
        {"danmaku_enabled", makeJsonBool(page.draftDanmakuEnabled)},
        {"danmaku_font_size", makeJsonNumber(page.draftDanmakuFontSize)},
        {"danmaku_opacity", makeJsonNumber(page.draftDanmakuOpacity)},
    };
    // Written at once, so that a value the player saves meanwhile is sent
    // together with the draft; taken back if the core refuses the save.
    SettingsEdit edit;
    for (const auto& [key, value] : draft) {
        SettingsEdit::Member m;
        m.key = key;
        auto it = settings.asObject().find(key);
        m.existed = it != settings.asObject().end();
        if (m.existed) m.before = it->second;
        m.after = value;
        edit.members.push_back(m);
        setJsonMember(settings, key, value);
    }
    formBusy = true;
    uint64_t sequence = ++settingsSaveSequence;
    bool queued =
        queueSettingsWrite([state = this, sequence, json = settings.toJson(), edit, onStored] {
            saveSettingsTask(state, sequence, json, edit, onStored);
        });
    if (!queued) {
        undoEdit(*this, edit);
        formBusy = false;
        showErrorToast("保存设置失败");
    }
}

void saveSettingsTask(AppState* state, uint64_t sequence, const std::string& settingsJson,
                      const SettingsEdit& edit, const Closure& onStored) {
    std::string reply = takeCoreString(coreApi().qv_save_settings(settingsJson.c_str()));
    postToUi([state, sequence, reply, edit, onStored] {
        onSettingsSaved(state, sequence, reply, edit, onStored);
    });
}

void onSettingsSaved(AppState* state, uint64_t sequence, const std::string& reply,
                     const SettingsEdit& edit, const Closure& onStored) {
    state->formBusy = false;
    JsonValue parsed = parseJson(reply);
    std::string message = parsed.member("message").asString();
    if (!parsed.member("ok").asBool() && !message.empty()) {
        undoEdit(*state, edit);
        state->showErrorToast(message);
    } else if (isStoredRecord(parsed)) {
        if (isNewestSave(*state, sequence)) state->settings = parsed;
        state->showSuccessToast("设置已保存");
        if (onStored) onStored();
    } else {
        undoEdit(*state, edit);
        state->showErrorToast("保存设置失败");
    }
    state->repaint();
}

// --- defaults ---

void AppState::resetSettings(Closure onStored) {
    uint64_t sequence = ++settingsSaveSequence;
    if (!queueSettingsWrite(
            [state = this, sequence, onStored] { resetSettingsTask(state, sequence, onStored); })) {
        showErrorToast("恢复默认失败");
    }
}

void resetSettingsTask(AppState* state, uint64_t sequence, const Closure& onStored) {
    std::string reply = takeCoreString(coreApi().qv_reset_settings());
    postToUi(
        [state, sequence, reply, onStored] { onSettingsReset(state, sequence, reply, onStored); });
}

void onSettingsReset(AppState* state, uint64_t sequence, const std::string& reply,
                     const Closure& onStored) {
    JsonValue parsed = parseJson(reply);
    if (isStoredRecord(parsed)) {
        if (isNewestSave(*state, sequence)) state->settings = parsed;
        state->loadSettings();
        if (onStored) onStored();
        state->showSuccessToast("已恢复默认");
    } else {
        // A refusal is not a settings record: keep what is stored.
        std::string message = parsed.member("message").asString();
        state->showErrorToast(message.empty() ? "恢复默认失败" : message);
    }
    state->repaint();
}

}  // namespace qv
