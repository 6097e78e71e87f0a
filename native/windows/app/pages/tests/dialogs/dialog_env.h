// A page environment with an open dialog painted over a 1200 x 756 client
// area, and a field backend that records which controls the paint made.
#pragma once

#include <deque>
#include <string>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/page_table.h"

namespace qv::canvastest {

// What a test can see of one control. It starts hidden with an empty rectangle, and both change
// when the paint moves it into place.
struct RecordedControl {
    std::string name;
    bool password = false;
    bool visible = false;
    std::string cue;
    PixelRect rect;
};

// Just enough of a control backend to see what the dialogs place.
class RecordingFields : public FieldBackend {
  public:
    // A deque because the handles given out are the addresses of its elements: appending to a
    // deque leaves them valid, while a growing vector would move the records.
    std::deque<RecordedControl> controls;
    // Its address serves as a non-null handle for the main window and for brushes, neither of
    // which is looked into.
    int marker = 0;

    // Installs itself, so building one is enough, but it has to be done before the paint whose
    // controls are wanted.
    RecordingFields() { setFieldBackend(this); }
    // Null when the paint made no control of that name, which tests use to show that a row is
    // absent.
    const RecordedControl* control(const std::string& name) const {
        for (const RecordedControl& c : controls) {
            if (c.name == name) return &c;
        }
        return nullptr;
    }

    FieldHandle mainWindow() override { return &marker; }
    FieldHandle create(const std::string& name, bool password, bool, int32_t) override {
        RecordedControl& c = controls.emplace_back();
        c.name = name;
        c.password = password;
        return &c;
    }
    void attach(TextField&) override {}
    void destroy(FieldHandle) override {}
    bool isVisible(FieldHandle f) override { return of(f).visible; }
    bool hasFocus(FieldHandle) override { return false; }
    char32_t passwordChar(FieldHandle) override { return 0; }
    void setPasswordChar(FieldHandle, char32_t) override {}
    bool isReadOnly(FieldHandle) override { return false; }
    void setReadOnly(FieldHandle, bool) override {}
    void setCueBanner(FieldHandle f, const std::string& cue) override { of(f).cue = cue; }
    // Moving can show a control but not hide it; with show false the visibility stays as it was,
    // and hide() is what clears it.
    bool move(FieldHandle f, const PixelRect& r, bool show) override {
        of(f).rect = r;
        if (show) of(f).visible = true;
        return true;
    }
    void hide(FieldHandle f) override { of(f).visible = false; }
    void focus(FieldHandle, bool) override {}
    void focusMainWindow() override {}
    bool mainWindowActive() override { return false; }
    std::string text(FieldHandle) override { return {}; }
    void setText(FieldHandle, const std::string&) override {}
    void* makeBrush(uint32_t) override { return &marker; }
    void deleteBrush(void*) override {}
    bool keyDown(int32_t) override { return false; }
    void invalidateMainWindow() override {}

  private:
    // Valid for handles from create() alone, as the main window's handle points to an int.
    static RecordedControl& of(FieldHandle f) { return *static_cast<RecordedControl*>(f); }
};

struct DialogEnv : PageEnv {
    float width = 1200, height = 756;

    void paint() {
        repaint();
        pages::paintModalAndToast(painter, width, height);
    }
    bool has(int32_t id) const { return regionWithId(id) != nullptr; }
    // An empty rectangle when the region is missing, so a comparison fails instead of reading
    // through null.
    Rect rectOf(int32_t id) const {
        const HitRegion* r = regionWithId(id);
        return r ? r->rect : Rect{};
    }
    bool drew(const std::string& text) const { return canvas.findText(text) != nullptr; }
    // The first fill of exactly that rectangle; null when none.
    const DrawOp* fillAt(const Rect& r) const {
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
            if (op->rect == r) return op;
        }
        return nullptr;
    }
};

}  // namespace qv::canvastest
