// The model's process-wide objects in one set (see shell/base/base_objects.h):
// the application state, the field-text seam with its stand-in, and the
// queue of settings writes.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/toolkit_objects.h"
#include "native/windows/app/shell/base/base_objects.h"
#include "native/windows/app/shell/model/app_seams.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/field_texts.h"

namespace qv {

// The field texts until the page framework installs its registry: a plain map.
class StandInFieldTexts final : public FieldTexts {
  public:
    std::string text(std::string_view name) override {
        auto it = texts_.find(std::string(name));
        return it == texts_.end() ? std::string() : it->second;
    }
    void setText(const std::string& name, const std::string& utf8) override { texts_[name] = utf8; }
    void focus(std::string_view) override {}
    std::vector<std::string> names() override {
        std::vector<std::string> out;
        for (const auto& [name, text] : texts_) out.push_back(name);
        return out;
    }

  private:
    std::map<std::string, std::string> texts_;
};

// Settings saves run one after another on one worker at a time.
struct SettingsWrites {
    std::mutex mu;
    std::deque<Closure> jobs;
    bool draining = false;
};

struct ModelObjects {
    AppState state;
    FieldTexts* fieldTexts = nullptr;  // installed seam; null: standIn
    StandInFieldTexts standIn;
    // The upper layers' installed seams (app_seams.h); null: none.
    Navigator* navigator = nullptr;
    CommentLoader* commentLoader = nullptr;
    Playback* playback = nullptr;
    SettingsWrites settingsWrites;
};

// The installed set; a default one until a set is installed.
ModelObjects& modelObjects();
// Makes objects the installed set (null: the default); returns the one replaced.
ModelObjects* installObjects(ModelObjects* objects);

// Fresh base, toolkit and model objects for the scope's lifetime.
struct FreshModel {
    canvas::FreshToolkit below;
    FreshSet<ModelObjects> model;
};

}  // namespace qv
