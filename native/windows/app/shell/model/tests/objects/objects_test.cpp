#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/backdrop_cache.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/field_texts.h"
#include "native/windows/app/shell/model/model_objects.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"
#include "native/windows/app/shell/model/tests/fakes/closure_probe.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/shell/model/tests/fakes/fake_platform.h"

namespace qv {
namespace {

TEST(FreshWorld, EveryLayerBelowGetsItsOwnObjects) {
    AppState* outerState = &AppState::instance();
    ShellPlatform* outerPlatform = &shellPlatform();
    {
        FreshModel world;
        EXPECT_NE(&AppState::instance(), outerState);
        EXPECT_EQ(&AppState::instance(), &world.model.objects.state);
        EXPECT_EQ(&canvas::backdropCache(), &world.below.toolkit.objects.backdrops);
        EXPECT_EQ(&baseObjects(), &world.below.base.objects);
        EXPECT_EQ(&shellPlatform(), outerPlatform) << "no platform installed: the default";
    }
    EXPECT_EQ(&AppState::instance(), outerState);
}

TEST(FreshWorld, WhatATestChangesEndsWithIt) {
    shelltest::FakeShellPlatform platform;
    shelltest::FakeCore core;
    shelltest::MapFieldTexts texts;
    {
        FreshModel world;
        setShellPlatform(&platform);
        setCoreApi(&core);
        setFieldTexts(&texts);
        uiWindow() = reinterpret_cast<WindowHandle>(0x10);
        uiAlive() = true;
        AppState::instance().toastText = "left over";
        canvas::backdropCache().insert("https://img.test/a.jpg", canvas::BlurredBitmap{2, 2, {}});
        fieldTexts().setText(fields::kSearch, "typed");
        EXPECT_EQ(texts.texts[fields::kSearch], "typed");
    }
    EXPECT_NE(&shellPlatform(), &platform);
    EXPECT_NE(&coreApi(), &core);
    EXPECT_NE(&fieldTexts(), &texts);
    EXPECT_FALSE(uiAlive().load());
    EXPECT_EQ(uiWindow().load(), nullptr);

    FreshModel next;
    EXPECT_EQ(AppState::instance().toastText, "");
    EXPECT_EQ(canvas::backdropCache().size(), 0u);
    EXPECT_EQ(fieldTexts().text(fields::kSearch), "") << "the stand-in map starts empty";
}

TEST(FreshWorld, ClosuresStillQueuedEndWithTheWorldUnrun) {
    shelltest::Probe probe;
    {
        shelltest::ShellTestEnv env;
        postToUi(probe.closure());
        postToUi(probe.closure());
        EXPECT_EQ(pendingPostedClosures(), 2u);
    }
    EXPECT_EQ(probe.ran, 0);
    EXPECT_EQ(probe.destroyed, 2);
    EXPECT_EQ(pendingPostedClosures(), 0u);
}

TEST(FreshWorld, NestedWorldsPutBackTheOneTheyReplaced) {
    FreshModel outer;
    AppState::instance().toastText = "outer";
    {
        FreshModel inner;
        EXPECT_EQ(AppState::instance().toastText, "");
        AppState::instance().toastText = "inner";
    }
    EXPECT_EQ(AppState::instance().toastText, "outer");
    EXPECT_EQ(&AppState::instance(), &outer.model.objects.state);
}

// ---- graphics objects ----------------------------------------------------------

// Stand-ins for what holds GDI+ resources: each notes its end in a shared log.
std::vector<std::string>* endLog = nullptr;

struct Families {
    ~Families() { endLog->push_back("families"); }
};
struct Fonts {
    ~Fonts() { endLog->push_back("fonts"); }
};
struct Pictures {
    ~Pictures() { endLog->push_back("pictures"); }
};

TEST(GraphicsObjects, DestroyedNewestFirstAndMadeAgainAfterARelease) {
    std::vector<std::string> log;
    endLog = &log;
    {
        FreshBase world;
        Pictures& pictures = graphicsObject<Pictures>();
        EXPECT_EQ(&graphicsObject<Pictures>(), &pictures) << "one per type";
        // An object that needs another asks for it while it is made.
        baseObjects().graphics.get<Fonts>([] {
            graphicsObject<Families>();
            return std::make_shared<Fonts>();
        });
        EXPECT_EQ(baseObjects().graphics.size(), 3u);

        baseObjects().graphics.release();
        EXPECT_EQ(log, (std::vector<std::string>{"fonts", "families", "pictures"}));
        EXPECT_EQ(baseObjects().graphics.size(), 0u);

        graphicsObject<Pictures>();
        EXPECT_EQ(baseObjects().graphics.size(), 1u) << "a later use makes a new one";
    }
    endLog = nullptr;
}

TEST(GraphicsObjects, AWorldThatEndsDestroysItsOwn) {
    std::vector<std::string> log;
    endLog = &log;
    {
        FreshBase world;
        graphicsObject<Families>();
        graphicsObject<Pictures>();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"pictures", "families"}));
    endLog = nullptr;
}

}  // namespace
}  // namespace qv
