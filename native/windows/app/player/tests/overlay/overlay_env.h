// One overlay test's world: the playback world (scripted core, fake mpv
// backend, recorded player window) with an episode playing in a 1280 x 720
// video, and the overlay painted on the recording canvas so that presses
// land on what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/recording_canvas.h"
#include "native/windows/app/player/overlay/overlay_input.h"
#include "native/windows/app/player/overlay/overlay_paint.h"
#include "native/windows/app/player/overlay/overlay_regions.h"
#include "native/windows/app/player/tests/playback/playback_env.h"

namespace qv::overlaytest {

using player::OverlayGroup;

// Quality entries: 480 free, 1080 VIP, 2160 VIP, in this order.
inline constexpr const char* kVipAddresses =
    R"({"current_quality":0,"quality_urls":[)"
    R"({"url":"https://cdn.test/480.m3u8","bitrate":480,"title":"480P","description":"标清"},)"
    R"({"url":"https://cdn.test/1080.m3u8","bitrate":1080,"title":"1080P","description":"蓝光","isvip":true},)"
    R"({"url":"https://cdn.test/4k.m3u8","bitrate":2160,"title":"4K","isvip":true}]})";

struct OverlayTest : playbacktest::PlaybackTest {
    canvas::RecordingCanvas canvas;
    float width = 1280, height = 720;

    void SetUp() override {
        PlaybackTest::SetUp();
        player::playerState().videoRectScreen = {100, 50, 100 + 1280, 50 + 720};
    }
    // Episode 2 of three playing, 100 s of 600, unpaused.
    void play(const std::string& addresses = playbacktest::kAddresses) {
        playing(1, addresses);
        player::MpvProperties& props = player::mpvProperties();
        props.duration.store(600);
        props.timePos.store(100);
        props.paused.store(false);
        player::playerState().mpvActive = true;
        player::playerState().loading = false;
        backend.sent.clear();
        window.clear();
        paint();
    }
    void paint() {
        canvas.ops.clear();
        player::paintOverlayFrame(canvas, width, height, playerWindow.dpiScale,
                                  playerWindow.isMaximized);
    }
    const player::OverlayHitRegion* region(OverlayGroup g, int32_t index = 0) {
        for (const auto& r : player::playerState().overlayRegions) {
            if (r.group == static_cast<int32_t>(g) && r.index == index) return &r;
        }
        return nullptr;
    }
    struct Point {
        float x, y;
    };
    Point centre(OverlayGroup g, int32_t index = 0) {
        const player::OverlayHitRegion* r = region(g, index);
        EXPECT_NE(r, nullptr) << "no region of group " << static_cast<int>(g) << " index " << index;
        if (r == nullptr) return {-1, -1};
        return {r->x + r->width / 2, r->y + r->height / 2};
    }
    // Press and release at one point, then the repaint the overlay would do.
    void clickAt(Point p) {
        player::overlayPress(p.x, p.y);
        player::overlayRelease(p.x, p.y);
        settle();
        paint();
    }
    void click(OverlayGroup g, int32_t index = 0) { clickAt(centre(g, index)); }
    // The commands written to mpv since the last clear, of one kind.
    int sentCount(const std::string& fragment) {
        int n = 0;
        for (const std::string& line : backend.sent) n += line.find(fragment) != std::string::npos;
        return n;
    }
    int windowCount(const std::string& line) {
        int n = 0;
        for (const std::string& l : window) n += l == line;
        return n;
    }
    // What the presses did to the window, without the mouse capture.
    std::vector<std::string> acts() {
        std::vector<std::string> out;
        for (const std::string& l : window) {
            if (l != "capture" && l != "release") out.push_back(l);
        }
        return out;
    }
    int saves() { return static_cast<int>(core.callsOf("qv_save_settings").size()); }
};

}  // namespace qv::overlaytest
