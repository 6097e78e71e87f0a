// Settings, search history, the domain override and the diagnostics record:
// qv_save_settings, qv_reset_settings, qv_set_domain, qv_env and the three
// search-history functions.
#include <nlohmann/json.hpp>

#include "internal/apiclient/client.h"
#include "internal/config/store.h"
#include "internal/device/device.h"
#include "native/core/engine.h"
#include "native/core/form_rules.h"
#include "native/core/qv_core.h"

namespace qv::core {

namespace {

const char* const kBadSettings = "{\"ok\":false,\"message\":\"设置格式不对\"}";
const char* const kSaveFailed = "{\"ok\":false,\"message\":\"保存失败\"}";

std::string compact(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string saveSettings(Engine& e, const std::string& text) {
    std::optional<config::Settings> next = config::parseSettings(text);
    if (!next) return kBadSettings;
    // Calls are always sealed; the setting only records that.
    next->encryption = "on";
    const config::Settings old = e.store->settings();
    std::string err = e.store->update([&](config::State& s) { config::setSettings(s, *next); });
    if (!err.empty()) return kSaveFailed;
    if (old.encryption != "on" ||
        trimUnicodeSpace(old.entryUrl) != trimUnicodeSpace(next->entryUrl)) {
        e.awaitDeviceId();  // after the first run's client, never before it
        e.replaceClient(newClient(*e.store));
    }
    return config::settingsJson(e.store->settings());
}

// The domain override goes through the same check as a domain the service
// names: the bearer token must never go to an address of any other form.
void setDomain(Engine& e, const std::string& text) {
    std::string domain(trimUnicodeSpace(text));
    while (!domain.empty() && domain.back() == '/') domain.pop_back();
    if (domain.empty()) return;
    std::shared_ptr<apiclient::Client> client = e.currentClient();
    const std::string valid = apiclient::acceptedDomain(domain, client->entry());
    if (valid.empty()) return;
    client->setDomain(valid);
    e.store->update([&](config::State& s) { config::setDomain(s, valid); });
}

std::string env(Engine& e) {
    std::shared_ptr<apiclient::Client> client = e.currentClient();
    const config::State st = e.store->snapshot();
    const apiclient::AppConfig cfg = client->config();

    nlohmann::json categories = nullptr;
    if (cfg.categories) {
        categories = nlohmann::json::array();
        for (const auto& c : *cfg.categories) {
            categories.push_back({{"id", c.id}, {"name", c.name}});
        }
    }
    // nlohmann::json keeps object members in byte order of their keys.
    nlohmann::json j = {
        {"app_version", QV_APP_VERSION},
        {"arch", "amd64"},
        {"categories", categories},
        {"config_path", e.store->path()},
        {"dev", false},
        {"device_id", st.deviceId},
        {"device_name", device::Name()},
        {"domain", client->domain()},
        {"encryption", true},
        {"entry_url", client->entry()},
        {"platform", "windows"},
    };
    return compact(j);
}

std::string searchHistory(Engine& e) {
    const config::State st = e.store->snapshot();
    nlohmann::json list = nlohmann::json::array();
    if (st.searchHistory) {
        for (const auto& t : *st.searchHistory) list.push_back(t);
    }
    return compact(list);
}

void addSearchHistory(Engine& e, const std::string& text) {
    const std::string term(trimUnicodeSpace(text));
    if (term.empty()) return;
    e.store->update([&](config::State& s) { config::addSearchHistory(s, term); });
}

template <typename F>
void silently(F&& f) {
    Engine* e = engine();
    if (e == nullptr) return;
    try {
        f(*e);
    } catch (const std::exception&) {
    }
}

}  // namespace

}  // namespace qv::core

using namespace qv;
using core::arg;
using core::Engine;

extern "C" {

char* qv_save_settings(const char* settingsJSON) {
    std::string text = arg(settingsJSON);
    return core::engineResult([&](Engine& e) { return core::saveSettings(e, text); });
}

char* qv_reset_settings(void) {
    return core::engineResult([](Engine& e) {
        return core::saveSettings(e, config::settingsJson(config::defaultSettings()));
    });
}

void qv_set_domain(const char* domain) {
    std::string text = arg(domain);
    core::silently([&](Engine& e) { core::setDomain(e, text); });
}

char* qv_env(void) {
    return core::engineResult([](Engine& e) { return core::env(e); });
}

char* qv_search_history(void) {
    return core::engineResult([](Engine& e) { return core::searchHistory(e); });
}

void qv_add_search_history(const char* query) {
    std::string text = arg(query);
    core::silently([&](Engine& e) { core::addSearchHistory(e, text); });
}

void qv_clear_search_history(void) {
    core::silently([](Engine& e) { e.store->update(config::clearSearchHistory); });
}

}  // extern "C"
