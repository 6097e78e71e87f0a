// One danmaku test's world: the overlay's world (an episode playing in a
// 1280 x 720 video, the overlay on the recording canvas) with the renderer
// drawing through the recording backend, the danmaku input host present,
// and the core's danmaku calls scripted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/danmaku/danmaku_list.h"
#include "native/windows/app/danmaku/danmaku_recording.h"
#include "native/windows/app/player/danmaku/danmaku_input.h"
#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/tests/overlay/overlay_env.h"

namespace qv::danmakutest {

struct DanmakuTest : overlaytest::OverlayTest {
    dm::DanmakuRecording log;
    dm::RecordingDanmakuFactory factory{log};

    void SetUp() override {
        OverlayTest::SetUp();
        log = dm::DanmakuRecording();
        player::setDanmakuDevices(&factory);
        player::playerState().danmakuHost = reinterpret_cast<WindowHandle>(0x400);
        player::playerState().danmakuInput = reinterpret_cast<WindowHandle>(0x401);
    }
    void TearDown() override {
        // The renderer reports to the log, which goes before the world.
        dm::clearDanmaku(player::playerState().danmaku);
        player::setDanmakuDevices(nullptr);
    }

    // The list the core answers with for every episode.
    void listReply(const std::string& reply) { core.replies["qv_danmaku_list"] = reply; }
    void sendReply(const std::string& reply) { core.replies["qv_send_danmaku"] = reply; }
    // mpv reports it runs: the list is asked for.
    void started() {
        player::handlePlayerEvent(app, player::PlayerEvent::Started, gen(), "");
        settle();
    }
    std::vector<shelltest::CoreCall> listCalls() { return core.callsOf("qv_danmaku_list"); }
    std::vector<shelltest::CoreCall> sendCalls() { return core.callsOf("qv_send_danmaku"); }

    // One renderer step at media time t, the wall clock in step.
    void frameAt(double t) {
        player::mpvProperties().timePos.store(t);
        platform.setNow(static_cast<uint64_t>(1000000 + t * 1000));
        player::renderDanmakuFrame();
    }
    std::vector<std::string> shownTexts() {
        std::vector<std::string> out;
        for (const std::u16string& t : log.shownTexts()) out.push_back(utf8(t));
        return out;
    }
    std::vector<std::string> scheduled() {
        std::vector<std::string> out;
        for (const dm::DanmakuItem& i : player::playerState().danmaku.items) {
            out.push_back(utf8(i.text));
        }
        return out;
    }
    static std::string utf8(const std::u16string& text) {
        std::string out;
        for (char16_t c : text) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else {
                out += "\\u" + std::to_string(static_cast<int>(c));
            }
        }
        return out;
    }
    std::string toast() { return player::playerState().toastText; }
};

}  // namespace qv::danmakutest
