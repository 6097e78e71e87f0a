#include "native/windows/app/controller/tests/support/controller_env.h"

#include <optional>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/tests/support/fake_player.h"
#include "native/windows/app/pages/comments.h"
#include "native/windows/app/shell/base/link_opener.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/field_texts.h"

namespace qv::controllertest {

canvas::FieldHandle MemoryFields::create(const std::string& name, bool, bool, int32_t) {
    Control& c = controls.emplace_back();
    c.name = name;
    return &c;
}

std::string Sent::line() const {
    std::string out = method + " " + path;
    if (!query.empty()) out += " ?" + query;
    if (!body.empty()) out += " " + body;
    return out;
}

ControllerEnv::ControllerEnv() {
    state.mainWindow = window;
    state.ready = true;
    state.connecting = false;
    state.settings = makeJsonObject();
    setNavigator(&controller::controllerNavigator());
    setCommentLoader(&pages::pageCommentLoader());
    setPlayback(&recordingPlayback());
    canvas::setFieldBackend(&fields);
    setFieldTexts(&canvas::registryFieldTexts());
    canvas::textFields().state = &state;
    // Every field a controller path reads or writes.
    for (std::string_view name : fields::kAllFields) {
        canvas::createTextField(std::string(name), false);
    }
    core.script = [this](const shelltest::CoreCall& call) -> std::optional<std::string> {
        if (call.function != "qv_request") return std::nullopt;
        auto it = replies.find(call.args[0] + " " + call.args[1]);
        if (it == replies.end()) return fail(404, "没有这个接口");
        return it->second;
    };
    setShellOpen([this](const std::string& address) {
        links.push_back(address);
        return browserWorks;
    });
    playerCalls().clear();
}

void ControllerEnv::act(const canvas::Action& action) { controller::handleAction(state, action); }

void ControllerEnv::act(canvas::ActionKind kind, int32_t arg1, int32_t arg2, std::string text,
                        std::string text2) {
    act(canvas::Action(kind, arg1, arg2, std::move(text), std::move(text2)));
}

void ControllerEnv::settle() {
    while (platform.runTasks() + platform.runUiQueue() > 0) {
    }
}

std::vector<Sent> ControllerEnv::sent() {
    std::vector<Sent> out;
    std::vector<shelltest::CoreCall> calls = core.callsOf("qv_request");
    for (std::size_t i = forgotten_; i < calls.size(); ++i) {
        const auto& a = calls[i].args;
        out.push_back({a[0], a[1], a[2], a[3]});
    }
    return out;
}

std::vector<std::string> ControllerEnv::sentLines() {
    std::vector<std::string> out;
    for (const Sent& s : sent()) out.push_back(s.line());
    return out;
}

void ControllerEnv::forget() { forgotten_ = core.callsOf("qv_request").size(); }

void ControllerEnv::login(int64_t userId) {
    state.auth = parseJson(R"({"token":"t","user_id":)" + std::to_string(userId) +
                           R"(,"username":"tester","nickname":"测试"})");
}

void ControllerEnv::setField(const std::string& name, const std::string& text) {
    canvas::setFieldText(name, text);
}

std::string ControllerEnv::field(const std::string& name) { return canvas::fieldText(name); }

std::string ControllerEnv::ok(const std::string& dataJson) {
    return R"({"code":200,"message":"ok","data":)" + dataJson + "}";
}

std::string ControllerEnv::fail(int code, const std::string& message) {
    return R"({"code":)" + std::to_string(code) + R"(,"message":")" + message + R"("})";
}

}  // namespace qv::controllertest
