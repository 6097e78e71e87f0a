// The state store: loading state.json, the changes the core makes, and the
// one write path (update) that protects the token and replaces the file.
#include "internal/config/store.h"

#include <mutex>

#include "internal/codec/base64.h"
#include "internal/config/files.h"
#include "internal/config/protect.h"
#include "internal/config/records_json.h"

namespace qv::config {

namespace {

constexpr size_t kMaxSearchHistory = 20;

State startingState() {
    State s;
    s.settings = defaultSettings();
    return s;
}

// The token as stored in the file, turned back into the token. Text that is
// not protected data at all (an older clear-text file) is the token itself;
// protected data that does not open for this user is no token.
std::string tokenFromFile(const std::string& stored) {
    if (stored.empty()) return "";
    auto bytes = codec::base64Decode(stored);
    if (!bytes || !looksProtected(*bytes)) return stored;
    return unprotectToken(*bytes).value_or("");
}

// What the file holds for a state: never a session-only login, never the
// token in the clear.
State fileCopy(State s) {
    if (s.auth.sessionOnly) {
        s.auth = Auth{};
    } else if (!s.auth.token.empty()) {
        auto blob = protectToken(s.auth.token);
        s.auth.token = blob ? codec::base64Encode(*blob) : "";
    }
    return s;
}

}  // namespace

Settings defaultSettings() {
    Settings s;
    s.autoSwitchCdn = true;
    return s;
}

Settings mergeDefaults(Settings s) {
    const Settings d = defaultSettings();
    if (s.playerBackend.empty()) s.playerBackend = d.playerBackend;
    if (s.defaultQuality.empty()) s.defaultQuality = d.defaultQuality;
    if (s.volume < 1 || s.volume > 100) s.volume = d.volume;
    if (!(s.speed > 0)) s.speed = d.speed;
    if (s.danmakuOpacity < 1 || s.danmakuOpacity > 100) s.danmakuOpacity = d.danmakuOpacity;
    if (s.danmakuFontSize < 14 || s.danmakuFontSize > 40) s.danmakuFontSize = d.danmakuFontSize;
    if (s.danmakuColor.empty()) s.danmakuColor = d.danmakuColor;
    if (s.encryption.empty()) s.encryption = d.encryption;
    return s;
}

std::string dir(std::string& err) {
    const std::string base = files::appDataFolder();
    if (base.empty()) {
        err = "%AppData% is not defined";
        return "";
    }
    const std::string d = files::joinPath(base, "QuorvexPC");
    err = files::makeDirs(d);
    return err.empty() ? d : "";
}

std::unique_ptr<Store> Store::load(std::string& err) {
    err.clear();
    const std::string d = dir(err);
    if (!err.empty()) return nullptr;
    return loadAt(files::joinPath(d, "state.json"), err);
}

std::unique_ptr<Store> Store::loadAt(const std::string& path, std::string& err) {
    err.clear();
    std::unique_ptr<Store> store(new Store);
    store->path_ = path;
    store->st_ = startingState();

    std::string text;
    switch (files::readFile(path, text, err)) {
        case files::Read::Missing:
            return store;
        case files::Read::Failed:
            return nullptr;
        case files::Read::Ok:
            break;
    }

    auto parsed = parseStateText(text);
    if (!parsed) {
        // Unusable as a whole: start over, but keep who this device is and
        // keep the old text where a person can still find it.
        if (auto id = salvageDeviceId(text)) store->st_.deviceId = *id;
        store->brokenFile_ = true;
        // One copy per broken file: a start that finds the same text again
        // (the fresh file could not be written) leaves the copy as it is.
        const std::string copy = path + ".broken";
        std::string kept, ignored;
        if (!text.empty() &&
            (files::readFile(copy, kept, ignored) != files::Read::Ok || kept != text)) {
            files::atomicWrite(copy, text);
        }
        return store;
    }
    State st = std::move(*parsed);
    st.settings = mergeDefaults(st.settings);
    st.auth.token = tokenFromFile(st.auth.token);
    store->st_ = std::move(st);
    return store;
}

State Store::snapshot() const {
    std::shared_lock lock(mu_);
    return st_;
}

Settings Store::settings() const {
    std::shared_lock lock(mu_);
    return st_.settings;
}

Auth Store::auth() const {
    std::shared_lock lock(mu_);
    return st_.auth;
}

std::string Store::token() const {
    std::shared_lock lock(mu_);
    return st_.auth.token;
}

std::string Store::path() const { return path_; }

std::string Store::update(const std::function<void(State&)>& change) {
    std::unique_lock lock(mu_);
    change(st_);
    std::string text;
    try {
        text = stateText(fileCopy(st_));
    } catch (const std::exception& e) {
        return std::string("encode state: ") + e.what();
    }
    return files::atomicWrite(path_, text);
}

// ---- changes -----------------------------------------------------------------

void setAuth(State& s, const Auth& a) { s.auth = a; }

void clearAuth(State& s) { s.auth = Auth{}; }

void setSettings(State& s, const Settings& v) { s.settings = mergeDefaults(v); }

void addSearchHistory(State& s, const std::string& term) {
    std::vector<std::string> list{term};
    if (s.searchHistory) {
        for (const auto& old : *s.searchHistory) {
            if (list.size() >= kMaxSearchHistory) break;
            if (old != term) list.push_back(old);
        }
    }
    s.searchHistory = std::move(list);
}

void clearSearchHistory(State& s) { s.searchHistory.reset(); }

void setDomain(State& s, const std::string& domain) { s.domain = domain; }

void adoptConfig(State& s, const std::string& domain, const std::string& danmakuGet,
                 const std::string& danmakuAdd) {
    auto adopt = [](std::string& field, std::string v) {
        while (!v.empty() && v.back() == '/') v.pop_back();
        if (!v.empty()) field = std::move(v);
    };
    adopt(s.domain, domain);
    adopt(s.danmakuGet, danmakuGet);
    adopt(s.danmakuAdd, danmakuAdd);
}

}  // namespace qv::config
