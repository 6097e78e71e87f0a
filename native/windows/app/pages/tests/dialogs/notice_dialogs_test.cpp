// The confirmation dialog and the update dialog.
#include <gtest/gtest.h>

#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/tests/dialogs/dialog_env.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::canvastest {
namespace {

namespace r = qv::regions;
using pages::rgb;

// Checks the confirmation and update dialogs by setting the modal state, painting into a recording
// environment and comparing texts, fills, rectangles and region actions. Where a text or progress
// value comes from a helper in pages, the test calls that helper and also looks for its result in
// the painted dialog, so the two cannot drift apart. Update offers and statuses are given as JSON
// text and parsed into the state before painting. Both dialogs are centred in a 1200 x 756 window,
// which the expected positions depend on.
TEST(ConfirmDialog, OnlyAKnownDeletionReadsDelete) {
    struct Case {
        const char* name;
        int32_t action;
        const char* label;
        canvas::Color fill;
    };
    // Label and fill are chosen separately: restoring defaults has the red fill but keeps the
    // general label. Values outside the known actions fall back to the general label and the pink
    // fill.
    const Case cases[] = {
        {"unset", 0, "确定", rgb(0xFF4081)},
        {"restore defaults", 1, "确定", rgb(0xFF5A5F)},
        {"delete playlist", 2, "删除", rgb(0xFF5A5F)},
        {"delete request", 3, "删除", rgb(0xFF5A5F)},
        {"unknown", 7, "确定", rgb(0xFF4081)},
        {"negative", -1, "确定", rgb(0xFF4081)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogEnv env;
        env.state.modal = ModalKind::Confirm;
        // The cast lets the table pass numbers such as 7 and -1 that stand for no known action.
        env.state.page.confirmAction = static_cast<ConfirmAction>(c.action);
        env.state.page.confirmText = "删除这条求片？";
        env.paint();
        EXPECT_EQ(pages::confirmLabel(env.state), c.label);
        EXPECT_TRUE(env.drew(c.label));
        // The question itself begins with the same word, so this check holds only because drew()
        // compares whole texts. The std::string makes the comparison go by content instead of by
        // pointer.
        if (std::string(c.label) != "删除") {
            EXPECT_FALSE(env.drew("删除"));
        }
        Rect ok = env.rectOf(r::kConfirmOk);
        // The box is 400 x 200 at (400, 278). The button ends 24 inside it: 684 + 92 = 776 against
        // 800, and 418 + 36 = 454 against 478.
        EXPECT_EQ(ok, (Rect{400 + 400 - 116, 278 + 200 - 60, 92, 36}));
        EXPECT_EQ(env.fillAt(ok)->brush.color, c.fill);
        EXPECT_EQ(env.regionWithId(r::kConfirmOk)->action, act(ActionKind::SubmitDialog));
        EXPECT_EQ(env.regionWithId(r::kConfirmCancel)->action, act(ActionKind::CancelDialog));
        // Cancel is 84 wide and starts 96 to the left, which leaves a gap of 12 between the
        // buttons.
        EXPECT_EQ(env.rectOf(r::kConfirmCancel), (Rect{ok.x - 96, ok.y, 84, 36}));
        EXPECT_TRUE(env.drew("请确认"));
        EXPECT_TRUE(env.drew("删除这条求片？"));
    }
}

// The line and the fraction come from the stage and byte counts. Nothing received yet still reads
// as connecting, even with a known total. A total of -1 gives the size so far without a
// percentage, 3145728 / 1048576 = 3.0 MB, and leaves the bar empty. 5 of 4 bytes is held at 100%,
// and the verify and ready stages fill the bar whatever the counts are.
TEST(UpdateDialog, StatusLineAndBarWhileInstalling) {
    struct Case {
        const char* name;
        const char* status;
        const char* line;
        float fraction;
    };
    const Case cases[] = {
        {"nothing yet", "null", "正在连接更新服务器…", 0},
        {"connecting", R"({"stage":"download","received":0,"total":100})", "正在连接更新服务器…",
         0},
        {"unknown size", R"({"stage":"download","received":3145728,"total":-1})", "已下载 3.0 MB",
         0},
        {"known size", R"({"stage":"download","received":1048576,"total":4194304})",
         "正在下载 1.0 / 4.0 MB  ·  25%", 0.25f},
        {"more than the size", R"({"stage":"download","received":5,"total":4})",
         "正在下载 0.0 / 0.0 MB  ·  100%", 1},
        {"verifying", R"({"stage":"verify","received":0,"total":0})", "正在校验并解压更新包…", 1},
        {"ready", R"({"stage":"ready"})", "即将重启…", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tested on its own first, so a wrong text can be told from a wrong drawing.
        pages::UpdateProgress got = pages::updateProgress(parseJson(c.status));
        EXPECT_EQ(got.line, c.line);
        EXPECT_FLOAT_EQ(got.fraction, c.fraction);

        DialogEnv env;
        env.state.modal = ModalKind::Update;
        env.state.update = parseJson(R"({"version":"2.0","update_url":"https://x/p.zip"})");
        // This flag selects the progress view; the status alone is not enough, as the next test
        // paints a status with the buttons present.
        env.state.updateInstalling = true;
        env.state.updateStatus = parseJson(c.status);
        env.paint();
        EXPECT_TRUE(env.drew(c.line));
        EXPECT_FALSE(env.has(r::kUpdatePrimary)) << "no buttons while installing";
        EXPECT_FALSE(env.has(r::kDialogClose));
        EXPECT_EQ(env.regionWithId(r::kDialogBackdrop)->action.kind, ActionKind::None);
        // Box 460 x 320 at (370, 218): the track at bottom - 48.
        Rect track{394, 218 + 320 - 48, 412, 7};
        ASSERT_NE(env.fillAt(track), nullptr);
        // The bar shares the left edge and top of the track and takes its share of the width, 0.25
        // * 412 = 103. At 0 no fill of zero width is recorded.
        const DrawOp* bar = env.fillAt(Rect{394, 490, c.fraction * 412, 7});
        EXPECT_EQ(bar != nullptr, c.fraction > 0);
    }
}

// The offer decides the button: a checksum gives an update, a link alone a manual download, and
// neither a new check. An earlier error or a running check changes the label but not the action. A
// forced offer keeps its primary button and loses the ways to dismiss the dialog.
TEST(UpdateDialog, PrimaryButtonBodyAndDismissal) {
    struct Case {
        const char* name;
        const char* offer;
        const char* status;
        bool bootstrapping;
        const char* label;
        ActionKind action;
        const char* bodyLine;  // the line after the version
        bool forced;
    };
    const Case cases[] = {
        {"package", R"({"version":"2.0","sha256":"ab"})", "null", false, "立即更新",
         ActionKind::StartUpdate, "下载并校验成功后将自动关闭并重启客户端。", false},
        {"package after an error", R"({"version":"2.0","sha256":"ab"})", R"({"error":"校验失败"})",
         false, "重试更新", ActionKind::StartUpdate, "下载并校验成功后将自动关闭并重启客户端。",
         false},
        {"download link only", R"({"version":"2.0","downlink":"https://x/"})", "null", false,
         "手动下载", ActionKind::StartUpdate, "", false},
        {"nothing to get", R"({"version":"2.0"})", "null", false, "重新检查",
         ActionKind::CheckUpdate, "下载链接暂不可用，请稍后重新检查。", false},
        {"checking", R"({"version":"2.0","sha256":"ab"})", "null", true, "检查中…",
         ActionKind::StartUpdate, "下载并校验成功后将自动关闭并重启客户端。", false},
        {"forced, nothing to get", R"({"version":"2.0","must":1})", "null", false, "重新检查",
         ActionKind::CheckUpdate, "下载链接暂不可用，请稍后重新检查。", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogEnv env;
        env.state.modal = ModalKind::Update;
        env.state.env = parseJson(R"({"app_version":"1.0"})");
        env.state.update = parseJson(c.offer);
        // Added after parsing, because assigning the offer replaces the whole object. The release
        // notes are the same for each row, so the table leaves them out.
        setJsonMember(env.state.update, "content", makeJsonString("<p>修复</p>"));
        env.state.updateStatus = parseJson(c.status);
        env.state.bootstrapRunning = c.bootstrapping;
        env.paint();
        EXPECT_EQ(pages::updatePrimaryLabel(env.state), c.label);
        ASSERT_TRUE(env.has(r::kUpdatePrimary));
        EXPECT_EQ(env.regionWithId(r::kUpdatePrimary)->action.kind, c.action);
        // The box is 460 x 320 at (370, 218), which puts the button at (690, 474) and its right
        // edge 24 inside the box.
        EXPECT_EQ(env.rectOf(r::kUpdatePrimary), (Rect{370 + 460 - 140, 218 + 320 - 64, 116, 36}));
        EXPECT_TRUE(env.drew(c.label));
        EXPECT_TRUE(env.drew("发现新版本")) << "a blank title";
        // The body is drawn as one text, so the forced note, the optional second line, the blank
        // line and the converted notes must match exactly, line breaks included.
        std::string body = std::string("v2.0") + (c.forced ? " · 更新后才能继续使用" : "") +
                           (*c.bodyLine ? std::string("\n") + c.bodyLine : std::string()) + "\n\n" +
                           htmlToText("<p>修复</p>");
        EXPECT_TRUE(env.drew(body)) << body;
        EXPECT_EQ(env.has(r::kUpdateLater), !c.forced);
        EXPECT_EQ(env.has(r::kDialogClose), !c.forced);
        ASSERT_TRUE(env.has(r::kDialogBackdrop));
        EXPECT_EQ(env.regionWithId(r::kDialogBackdrop)->action.kind,
                  c.forced ? ActionKind::None : ActionKind::CancelDialog)
            << "a forced update cannot be clicked away";
        // Holds for this table because its one status other than null carries an error. A row with
        // a plain progress status would need its own flag.
        bool failed = std::string(c.status) != "null";
        // The separate recheck button appears after a failure, beside a primary button that then
        // offers the retry.
        EXPECT_EQ(env.has(r::kUpdateRecheck), failed);
        if (failed) {
            EXPECT_TRUE(env.drew("校验失败"));
        }
    }
}

}  // namespace
}  // namespace qv::canvastest
