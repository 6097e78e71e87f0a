// One test's world for the controller: an AppState on the fake platform and
// core, the controller wired in, named fields kept in memory, the player and
// the browser recorded. The fake core answers qv_request from `replies`,
// keyed "METHOD /path" (the path as sent, before the core's "/app/v1"); a
// request without a reply gets a 404 envelope.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/action.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/controller/controller_objects.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/shell_test_env.h"

namespace qv::controllertest {

// Edit controls as plain records: every field exists, is visible and holds text.
class MemoryFields : public canvas::FieldBackend {
  public:
    struct Control {
        std::string name;
        std::string text;
    };
    std::deque<Control> controls;
    std::string focused;  // name of the field focused last

    canvas::FieldHandle mainWindow() override { return &main_; }
    canvas::FieldHandle create(const std::string& name, bool, bool, int32_t) override;
    void attach(canvas::TextField&) override {}
    void destroy(canvas::FieldHandle) override {}
    bool isVisible(canvas::FieldHandle) override { return true; }
    bool hasFocus(canvas::FieldHandle) override { return false; }
    char32_t passwordChar(canvas::FieldHandle) override { return 0; }
    void setPasswordChar(canvas::FieldHandle, char32_t) override {}
    bool isReadOnly(canvas::FieldHandle) override { return false; }
    void setReadOnly(canvas::FieldHandle, bool) override {}
    void setCueBanner(canvas::FieldHandle, const std::string&) override {}
    bool move(canvas::FieldHandle, const canvas::PixelRect&, bool) override { return true; }
    void hide(canvas::FieldHandle) override {}
    void focus(canvas::FieldHandle f, bool) override { focused = of(f).name; }
    void focusMainWindow() override { focused.clear(); }
    bool mainWindowActive() override { return true; }
    std::string text(canvas::FieldHandle f) override { return of(f).text; }
    void setText(canvas::FieldHandle f, const std::string& t) override { of(f).text = t; }
    void* makeBrush(uint32_t) override { return nullptr; }
    void deleteBrush(void*) override {}
    bool keyDown(int32_t) override { return false; }
    void invalidateMainWindow() override {}

  private:
    static Control& of(canvas::FieldHandle f) { return *static_cast<Control*>(f); }
    int main_ = 0;
};

// One qv_request as the core received it.
struct Sent {
    std::string method, path, query, body;
    // "METHOD /path", then " ?" and the query JSON when there is one, then
    // " " and the body when there is one.
    std::string line() const;
};

struct ControllerEnv : shelltest::ShellTestEnvWith<FreshController> {
    // The world's own application state, so what the request layer does to
    // the state (a refused login) happens to this one.
    AppState& state = AppState::instance();
    MemoryFields fields;
    std::map<std::string, std::string> replies;  // "GET /home" -> envelope
    std::vector<std::string> links;              // addresses handed to the browser
    bool browserWorks = true;

    ControllerEnv();

    // Runs one action as a click would.
    void act(const canvas::Action& action);
    void act(canvas::ActionKind kind, int32_t arg1 = 0, int32_t arg2 = 0, std::string text = {},
             std::string text2 = {});
    // Every worker task, then every posted closure, until nothing is left.
    void settle();

    // qv_request calls so far, and since the last forget().
    std::vector<Sent> sent();
    std::vector<std::string> sentLines();
    void forget();

    void login(int64_t userId = 7);
    void setField(const std::string& name, const std::string& text);
    std::string field(const std::string& name);
    // A reply envelope with code 200 and that data JSON.
    static std::string ok(const std::string& dataJson);
    static std::string fail(int code, const std::string& message);
    int repaints() { return platform.invalidations(window); }

  private:
    std::size_t forgotten_ = 0;
};

}  // namespace qv::controllertest
