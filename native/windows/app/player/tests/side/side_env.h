// One side-panel test's world: the playback world (scripted core, fake mpv
// backend, recorded player window) with the side panel's window recorded
// too, a title playing, and the panel painted on the recording canvas at
// 400 x 900 so that clicks land on what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/recording_canvas.h"
#include "native/windows/app/player/side/side_actions.h"
#include "native/windows/app/player/side/side_input.h"
#include "native/windows/app/player/side/side_paint.h"
#include "native/windows/app/player/side/side_regions.h"
#include "native/windows/app/player/tests/fakes/fake_side_window.h"
#include "native/windows/app/player/tests/playback/playback_env.h"

namespace qv::sidetest {

using canvas::DrawOp;
using canvas::RecordingClip;
using canvas::Rect;
using player::SideGroup;

// Episodes {"pid", "name", "num"} numbered 1 to n; names as given, else the number.
inline std::string episodesJson(int n, int pidBase, const std::vector<std::string>& names = {}) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i > 0) out += ",";
        const std::string name = static_cast<size_t>(i) < names.size()
                                     ? names[static_cast<size_t>(i)]
                                     : std::to_string(i + 1);
        out += R"({"pid":)" + std::to_string(pidBase + i) + R"(,"name":")" + name + R"(","num":)" +
               std::to_string(i + 1) + "}";
    }
    return out + "]";
}

// The heat, score, favourites and tags of the series below.
inline constexpr const char* kSeriesMeta =
    R"("hot_score":35600,"rating":"8.6","favorite":12,"tags":["悬疑","剧情"],)";

// A series (id 102) with two lines of episodes each; meta members (and any
// others) go in front.
inline std::string seriesJson(const std::string& meta = kSeriesMeta, int episodes = 12) {
    return R"({)" + meta +
           R"("id":102,"title":"长夜将明","classify_id":2,"vod_total":24,)"
           R"("updated_episodes":12,"remark":"每周更新","play_urls":[)"
           R"({"line":1,"line_name":"主线路","episodes":)" +
           episodesJson(episodes, 1000) + R"(},{"line":2,"line_name":"备用","episodes":)" +
           episodesJson(episodes, 2000) + "}]}";
}

struct SideTest : playbacktest::PlaybackTest {
    playertest::FakeSideWindow side;
    canvas::RecordingCanvas canvas;
    RecordingClip clip{canvas};
    float width = 400, height = 900, scale = 1;

    void SetUp() override {
        PlaybackTest::SetUp();
        player::setSideWindow(&side);  // again after restart(): a new world
    }

    // Plays episode index of line of vod (resume off), mpv running and
    // unpaused, the panel painted; the requests and calls so far forgotten.
    void play(const std::string& vodJson, int32_t line = 0, int32_t index = 0) {
        setJsonMember(app.settings, "resume_playback", makeJsonBool(false));
        JsonValue vod = parseJson(vodJson);
        for (const PlayLine& l : parsePlayLines(vod)) {
            for (const Episode& e : l.episodes) {
                core.routes["GET /play/" + std::to_string(e.pid)] =
                    playbacktest::ok(playbacktest::kAddresses);
            }
        }
        app.playVod(vod, line, index, "", -1);
        settle();
        player::PlayerState& ps = player::playerState();
        ps.mpvActive = true;
        ps.loading = false;
        player::mpvProperties().paused.store(false);
        forget();
        window.clear();
        side.calls.clear();
        paint();
    }
    void paint() {
        canvas.ops.clear();
        player::paintSidePanelFrame(canvas, clip, width, height, scale, false);
    }
    const player::OverlayHitRegion* region(SideGroup g, int32_t index = 0) {
        for (const auto& r : player::playerState().sideRegions) {
            if (r.group == static_cast<int32_t>(g) && r.index == index) return &r;
        }
        return nullptr;
    }
    int regionCount(SideGroup g) {
        int n = 0;
        for (const auto& r : player::playerState().sideRegions) {
            n += r.group == static_cast<int32_t>(g);
        }
        return n;
    }
    struct Point {
        float x, y;
    };
    Point centre(SideGroup g, int32_t index = 0) {
        const player::OverlayHitRegion* r = region(g, index);
        EXPECT_NE(r, nullptr) << "no region of group " << static_cast<int>(g) << " index " << index;
        if (r == nullptr) return {-1, -1};
        return {r->x + r->width / 2, r->y + r->height / 2};
    }
    // Press and release at one point, the replies of what it sent, then
    // the repaint the window would do.
    void clickAt(Point p) {
        player::sideMouseMove(p.x, p.y);
        player::sidePress(p.x, p.y);
        player::sideRelease(p.x, p.y);
        settle();
        paint();
    }
    void click(SideGroup g, int32_t index = 0) { clickAt(centre(g, index)); }
    void hover(SideGroup g, int32_t index = 0) {
        const Point p = centre(g, index);
        player::sideMouseMove(p.x, p.y);
        paint();
    }
    // The texts drawn, in order.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const DrawOp* op : canvas.texts()) out.push_back(op->text);
        return out;
    }
    bool drew(const std::string& text) { return canvas.findText(text) != nullptr; }
    std::string toast() { return player::playerState().toastText; }
    // Replies of the scripted core by "METHOD /path".
    void reply(const std::string& route, const std::string& envelope) {
        core.routes[route] = envelope;
    }
    std::vector<std::string> loadfiles() {
        std::vector<std::string> out;
        for (const auto& l : backend.starts) out.push_back(l.url);
        return out;
    }
};

}  // namespace qv::sidetest
