// An AppState on the fake platform and core in one test's world (see
// shell_test_env.h), with the texts of named fields kept in a map and the
// fields given the focus recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/field_texts.h"
#include "native/windows/app/shell/model/tests/fakes/shell_test_env.h"

namespace qv::shelltest {

class MapFieldTexts final : public FieldTexts {
  public:
    std::map<std::string, std::string> texts;
    std::vector<std::string> focused;

    std::string text(std::string_view name) override {
        auto it = texts.find(std::string(name));
        return it == texts.end() ? std::string() : it->second;
    }
    void setText(const std::string& name, const std::string& utf8) override { texts[name] = utf8; }
    void focus(std::string_view name) override { focused.emplace_back(name); }
    std::vector<std::string> names() override {
        std::vector<std::string> out;
        for (const auto& [name, text] : texts) out.push_back(name);
        return out;
    }
};

template <class World = FreshModel>
struct AppStateEnvWith : ShellTestEnvWith<World> {
    AppState state;
    MapFieldTexts fieldTexts;
    std::map<std::string, std::string>& fields = fieldTexts.texts;

    AppStateEnvWith() {
        state.mainWindow = this->window;
        setFieldTexts(&fieldTexts);
    }

    // Repaints of the main window so far.
    int repaints() { return this->platform.invalidations(this->window); }
    // Every worker task run, then every posted closure, until both are empty.
    void settle() {
        while (this->platform.runTasks() + this->platform.runUiQueue() > 0) {
        }
    }
    void login(const std::string& userId = "7") {
        state.auth = parseJson(R"({"token":"t","user_id":)" + userId + "}");
    }
};

using AppStateEnv = AppStateEnvWith<>;

}  // namespace qv::shelltest
