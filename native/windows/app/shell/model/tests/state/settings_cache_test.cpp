// The settings draft and the saves through qv_save_settings, with a fake core
// that stores what it is sent the way the real one does.
#include "native/windows/app/shell/model/settings_cache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv {
namespace {

using shelltest::AppStateEnv;
using shelltest::CoreCall;

// A core whose qv_save_settings stores the record and returns it, unless a
// refusal is scripted.
struct SettingsEnv : AppStateEnv {
    // The record as the core holds it. Tests compare it with state.settings, the copy in memory,
    // to see whether the two sides agree after a save.
    std::string stored = "{}";
    // The raw reply to give in place of storing. An empty text is still a set value, so it scripts
    // an empty answer, which is different from having no refusal at all.
    std::optional<std::string> refusal;

    SettingsEnv() {
        // The script captures this, so an environment must stay where it was built: a copy or a
        // move would leave the script writing to the old object.
        core.script = [this](const CoreCall& call) -> std::optional<std::string> {
            if (call.function == "qv_save_settings") {
                // The refusal is tested before anything is stored, so a refused save leaves the
                // core's record as it was.
                if (refusal) return refusal;
                stored = call.args[0];
                return stored;
            }
            if (call.function == "qv_reset_settings") {
                if (refusal) return refusal;
                stored = R"({"danmaku_opacity":80,"default_quality":"1080","volume":80})";
                return stored;
            }
            return std::nullopt;
        };
    }
    std::string settingsText() { return state.settings.toJson(); }
};

TEST(SettingsDraft, LoadsFromTheStoredRecordWithDefaultsAndTheOpacityRepair) {
    struct Case {
        const char* name;
        const char* settings;
        bool hardwareDecode;
        const char* quality;
        int32_t fontSize;
        int32_t opacity;
    };
    // Opacities from 20 to 100 are accepted, both ends included. A value outside is replaced by
    // the default 80 and not moved to the nearest bound: 10 becomes 80, not 20, and 150 becomes
    // 80, not 100. An empty quality and a null decoding flag are treated like missing members.
    const Case cases[] = {
        {"empty record", "{}", true, "1080", 22, 80},
        {"opacity 10 repaired", R"({"danmaku_opacity":10})", true, "1080", 22, 80},
        {"opacity 150 repaired", R"({"danmaku_opacity":150})", true, "1080", 22, 80},
        {"opacity 20 kept", R"({"danmaku_opacity":20})", true, "1080", 22, 20},
        {"opacity 100 kept", R"({"danmaku_opacity":100})", true, "1080", 22, 100},
        {"empty quality", R"({"default_quality":""})", true, "1080", 22, 80},
        {"stored quality", R"({"default_quality":"720"})", true, "720", 22, 80},
        {"decoding null", R"({"hardware_decode":null})", true, "1080", 22, 80},
        {"decoding off", R"({"hardware_decode":false,"danmaku_font_size":30})", false, "1080", 30,
         80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s;
        s.page.draftDanmakuOpacity = 55;  // an unsaved edit is dropped
        s.settings = parseJson(c.settings);
        s.loadSettings();
        EXPECT_EQ(s.page.draftHardwareDecode, c.hardwareDecode);
        EXPECT_EQ(s.page.draftDefaultQuality, c.quality);
        EXPECT_EQ(s.page.draftDanmakuFontSize, c.fontSize);
        EXPECT_EQ(s.page.draftDanmakuOpacity, c.opacity);
    }
}

TEST(SettingSave, OneValueIsSavedWithTheWholeRecordAndTheDraftFollows) {
    SettingsEnv env;
    env.state.settings = parseJson(R"({"future_key":"kept","volume":80})");
    // The open page decides whether setSetting also touches the draft and repaints. With another
    // page open it changes only the record.
    env.state.route.page = PageKind::Settings;
    env.state.setSetting("danmaku_font_size", makeJsonNumber(28));
    // Nothing has been settled yet, so the new value reaches memory and the draft before the core
    // has answered.
    EXPECT_EQ(env.state.page.draftDanmakuFontSize, 28) << "the settings page shows it at once";
    EXPECT_EQ(env.repaints(), 1);
    env.state.setSetting("danmaku_enabled", makeJsonBool(false));
    EXPECT_FALSE(env.state.page.draftDanmakuEnabled);
    env.settle();

    // The core receives the whole record, so a member this program does not know, such as
    // future_key, survives the save. Members are written in name order, which is why the expected
    // text is sorted although future_key and volume were there first.
    EXPECT_EQ(env.stored, R"({"danmaku_enabled":false,"danmaku_font_size":28,)"
                          R"("future_key":"kept","volume":80})");
    EXPECT_EQ(env.settingsText(), env.stored);
    EXPECT_TRUE(env.state.toastText.empty());
    EXPECT_EQ(env.core.outstanding(), 0u);
}

// A single value that the core refuses is not taken back, unlike a refused save of the whole
// settings page. The slider or switch keeps what the user set, and no message interrupts.
TEST(SettingSave, ARefusedValueStaysInMemoryWithoutAToast) {
    SettingsEnv env;
    env.refusal = R"({"ok":false,"message":"保存失败"})";
    env.state.settings = parseJson("[]");  // not a record: replaced by an object
    env.state.setSetting("volume", makeJsonNumber(35));
    EXPECT_EQ(env.repaints(), 0) << "not on the settings page: nothing to redraw";
    env.settle();
    EXPECT_EQ(env.settingsText(), R"({"volume":35})");
    EXPECT_TRUE(env.state.toastText.empty());
}

// Three changes are made before the writer has run at all, which is the case where saves could
// overtake one another.
TEST(SettingsSaveOrder, ALaterChangeIsNeverOverwrittenByAnEarlierSave) {
    SettingsEnv env;
    env.state.settings = parseJson(R"({"volume":80})");
    env.state.setSetting("volume", makeJsonNumber(10));
    env.state.setSetting("volume", makeJsonNumber(20));
    env.state.setSetting("speed", makeJsonNumber(1.5));
    // One writer takes the saves in the order they were made.
    EXPECT_EQ(env.platform.queuedTasks(), 1u);
    env.settle();

    auto saves = env.core.callsOf("qv_save_settings");
    // Each save carries a snapshot taken when the change was made. The first still says 10
    // although memory already held 20 by the time it was sent, and the last contains both changes,
    // so the core ends with the newest record.
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[0].args[0], R"({"volume":10})");
    EXPECT_EQ(saves[1].args[0], R"({"volume":20})");
    EXPECT_EQ(saves[2].args[0], R"({"speed":1.5,"volume":20})");
    EXPECT_EQ(env.stored, R"({"speed":1.5,"volume":20})");
    EXPECT_EQ(env.settingsText(), env.stored);
}

// The queue is never settled here. Replies are handed to onSettingSaved directly, so that they can
// arrive in an order the single writer would not produce.
TEST(SettingsSaveOrder, AnEarlierReplyArrivingLateIsDropped) {
    SettingsEnv env;
    env.state.settings = parseJson(R"({"volume":80})");
    env.state.setSetting("volume", makeJsonNumber(10));
    // The counter is read straight after each change, so it names the save which that change
    // started.
    uint64_t first = env.state.settingsSaveSequence;
    env.state.setSetting("volume", makeJsonNumber(20));
    uint64_t second = env.state.settingsSaveSequence;

    onSettingSaved(&env.state, second, R"({"volume":20})");
    onSettingSaved(&env.state, first, R"({"volume":10})");
    EXPECT_EQ(env.settingsText(), R"({"volume":20})");

    // Also while the newer save is still out: the older reply does not undo it.
    env.state.setSetting("volume", makeJsonNumber(30));
    // This reply belongs to the newest save answered so far, but a third has been started since.
    // Comparing only with the last answered save would let it put 20 back over 30.
    onSettingSaved(&env.state, second, R"({"volume":20})");
    EXPECT_EQ(env.settingsText(), R"({"volume":30})");
}

TEST(SettingsPageSave, StoresTheDraftAppliesVolumeAndDanmakuAndConfirms) {
    struct Case {
        const char* name;
        const char* volume;  // stored "volume" member, nullptr for none
        int32_t applied;
    };
    // The applied volume is 80 when the member is missing or null, and otherwise is held within 0
    // to 100: 150 gives 100 and -5 gives 0.
    const Case cases[] = {{"no volume", nullptr, 80},
                          {"null volume", "null", 80},
                          {"in range", "35", 35},
                          {"above", "150", 100},
                          {"below", "-5", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsEnv env;
        std::vector<int32_t> volumes;  // the volume each applied save left stored
        // The volume is read inside the callback, so it shows what the settings hold at the moment
        // the save is applied. One entry per row also proves that the callback runs once.
        auto recordApplied = [&] { volumes.push_back(storedVolume(env.state.settings)); };
        env.state.settings =
            parseJson(c.volume ? std::string(R"({"volume":)") + c.volume + "}" : "{}");
        env.state.page.draftDanmakuOpacity = 45;
        env.state.page.draftHardwareDecode = false;
        env.state.storeSettings(recordApplied);
        // The busy mark is set before the call returns and is cleared only when the reply has been
        // handled, so a second press can be held off in between.
        EXPECT_TRUE(env.state.formBusy);
        env.settle();

        EXPECT_FALSE(env.state.formBusy);
        EXPECT_EQ(env.state.toastText, "设置已保存");
        EXPECT_EQ(env.state.toastKind, ToastKind::Success);
        JsonValue stored = parseJson(env.stored);
        EXPECT_EQ(stored.member("danmaku_opacity").asInt(), 45);
        EXPECT_FALSE(stored.member("hardware_decode").asBool());
        // The quality was never edited in the draft. It is stored all the same, because the page
        // saves its full set of values and not just the changed ones.
        EXPECT_EQ(stored.member("default_quality").asString(), "1080");
        EXPECT_EQ(env.settingsText(), env.stored);
        EXPECT_EQ(volumes, (std::vector<int32_t>{c.applied}));
    }
}

TEST(SettingsPageSave, ARefusedSaveLeavesTheSettingsAsTheyWereAndTheDraftEdited) {
    struct Case {
        const char* name;
        const char* reply;
        const char* toast;
    };
    // The core's own message is preferred. A refusal without one, a reply that is no record and an
    // empty reply share the general text.
    const Case cases[] = {
        {"refused with a message", R"({"ok":false,"message":"设置格式不对"})", "设置格式不对"},
        {"refused, no message", R"({"ok":false})", "保存设置失败"},
        {"not a record", "[1,2]", "保存设置失败"},
        {"no reply", "", "保存设置失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsEnv env;
        std::vector<int32_t> volumes;  // the volume each applied save left stored
        auto recordApplied = [&] { volumes.push_back(storedVolume(env.state.settings)); };
        env.refusal = c.reply;
        // The text is compared with the serialised settings later, so its members have to be
        // written in name order and without spaces.
        const char* before = R"({"danmaku_opacity":80,"volume":60})";
        env.state.settings = parseJson(before);
        env.state.page.draftDanmakuOpacity = 45;
        env.state.storeSettings(recordApplied);
        env.settle();

        // The record goes back to its earlier content while the draft does not, so the user can
        // correct the edit or try again without retyping it.
        EXPECT_EQ(env.settingsText(), before);
        EXPECT_EQ(env.state.page.draftDanmakuOpacity, 45) << "the edit stays on the page";
        EXPECT_FALSE(env.state.formBusy);
        EXPECT_EQ(env.state.toastText, c.toast);
        EXPECT_EQ(env.state.toastKind, ToastKind::Error);
        // The callback belongs to applied saves only; after a refusal there is no new volume to
        // pass on.
        EXPECT_TRUE(volumes.empty());
    }
}

// Taking back works member by member. The page save puts 30 in place of 22, then the player sets
// 26, and both saves are refused. Restoring the whole old record would bring back 22 and lose the
// later choice, so a member is restored only if it was not changed after the page save.
TEST(SettingsPageSave, TakingBackARefusedSaveKeepsAValueThePlayerChangedSince) {
    SettingsEnv env;
    env.refusal = R"({"ok":false,"message":"保存失败"})";
    env.state.settings = parseJson(R"({"danmaku_font_size":22})");
    env.state.page.draftDanmakuFontSize = 30;
    env.state.storeSettings();
    env.state.setSetting("danmaku_font_size", makeJsonNumber(26));
    env.settle();
    EXPECT_EQ(env.state.settings.member("danmaku_font_size").asInt(), 26);
    EXPECT_TRUE(env.state.settings.member("danmaku_opacity").isNull())
        << "members the save added are removed again";
}

TEST(SettingsPageSave, NoWorkerMeansNoBusyButtonLeftBehind) {
    SettingsEnv env;
    env.platform.refuseThreads = true;
    env.state.settings = parseJson(R"({"volume":60})");
    env.state.storeSettings();
    // The checks come without settling, because the failure to start a worker has to be handled
    // within the call itself. No reply will arrive later to clear the busy mark or to take the
    // draft's values out of the record.
    EXPECT_FALSE(env.state.formBusy);
    EXPECT_EQ(env.settingsText(), R"({"volume":60})");
    EXPECT_EQ(env.state.toastText, "保存设置失败");

    env.platform.refuseThreads = false;
    env.state.storeSettings();  // the writer is free again
    env.settle();
    EXPECT_EQ(env.state.toastText, "设置已保存");
}

TEST(SettingsReset, StoresTheDefaultsAndReloadsTheDraft) {
    SettingsEnv env;
    std::vector<int32_t> volumes;  // the volume each applied save left stored
    auto recordApplied = [&] { volumes.push_back(storedVolume(env.state.settings)); };
    env.state.settings = parseJson(R"({"danmaku_opacity":40,"default_quality":"720"})");
    env.state.page.draftDefaultQuality = "720";
    env.state.resetSettings(recordApplied);
    env.settle();
    EXPECT_EQ(env.settingsText(), env.stored);
    // The test never calls loadSettings, so the reset has to refresh the draft itself once the
    // defaults have arrived.
    EXPECT_EQ(env.state.page.draftDefaultQuality, "1080");
    EXPECT_EQ(env.state.page.draftDanmakuOpacity, 80);
    EXPECT_EQ(env.state.toastText, "已恢复默认");
    EXPECT_EQ(static_cast<int>(volumes.size()), 1);
}

TEST(SettingsReset, ARefusedResetKeepsTheStoredSettings) {
    SettingsEnv env;
    env.refusal = R"({"ok":false,"message":"保存失败"})";
    const char* before = R"({"danmaku_opacity":40})";
    env.state.settings = parseJson(before);
    env.state.resetSettings();
    env.settle();
    // The old record must stay in place until the core has confirmed the reset, and the toast
    // carries the core's own message.
    EXPECT_EQ(env.settingsText(), before);
    EXPECT_EQ(env.state.toastText, "保存失败");
    EXPECT_EQ(env.state.toastKind, ToastKind::Error);
}

}  // namespace
}  // namespace qv
