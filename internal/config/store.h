// The local state file state.json and its in-memory copy. All reads return
// copies; every change goes through update(), which writes the whole file
// atomically before it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qv::config {

struct Auth {
    bool sessionOnly = false;  // never written to the file
    std::string token;         // in memory the token itself; protected on disk
    int64_t userId = 0;
    std::string username;
    std::string nickname;
    std::string avatar;
    bool isVip = false;
    std::string vipExpireTime;
    // Nanoseconds since the Unix epoch plus the zone offset it was taken in;
    // unset is the zero time (0001-01-01T00:00:00Z).
    std::optional<int64_t> loginAtUnixNanos;
    int loginAtOffsetSeconds = 0;
};

struct Settings {
    std::string playerBackend = "mpv";
    std::string mpvPath;
    std::optional<std::vector<std::string>> mpvExtraArgs;  // null when unset
    bool hardwareDecode = true;
    std::string defaultQuality = "1080";
    int volume = 80;
    double speed = 1;
    bool danmakuEnabled = true;
    int danmakuOpacity = 80;
    int danmakuFontSize = 22;
    std::string danmakuColor = "#FFFFFF";
    bool autoPlayNext = true;
    bool resumePlayback = true;
    std::optional<bool> autoSwitchCdn;  // unset reads as true
    std::string encryption = "on";
    std::string entryUrl;
};

Settings defaultSettings();  // with autoSwitchCdn set to true

struct State {
    std::string deviceId;
    std::string domain;
    std::string danmakuGet;
    std::string danmakuAdd;
    bool encryptionDetected = false;
    Auth auth;
    Settings settings;
    std::optional<std::vector<std::string>> searchHistory;  // null when never filled or cleared
};

// JSON texts of the records, compact, members in field order.
std::string authJson(const Auth& a);
std::string settingsJson(const Settings& s);

// A Settings record read strictly from JSON text into an all-empty record
// (missing or null members give "", 0, false, no list, unset auto_switch_cdn;
// the literal null reads as {}). nullopt for bad JSON, a value that is not an
// object, or a member of the wrong type.
std::optional<Settings> parseSettings(std::string_view text);

// The folder QuorvexPC under the AppData folder, created with its parents.
// On failure returns "" and sets err.
std::string dir(std::string& err);

class Store {
  public:
    // Loads (or starts) the state at <AppData>/QuorvexPC/state.json. On failure
    // returns null and sets err to the platform's text. A file that cannot be
    // parsed gives the starting state, keeping its device id when that is still
    // readable; the file itself is kept beside it as state.json.broken.
    static std::unique_ptr<Store> load(std::string& err);
    // Same, for an explicit state.json path (tests).
    static std::unique_ptr<Store> loadAt(const std::string& path, std::string& err);

    // The file could not be parsed: the store holds the starting state (and
    // the device id, when readable) and the next update replaces the file.
    bool brokenFile() const { return brokenFile_; }

    State snapshot() const;
    Settings settings() const;
    Auth auth() const;
    std::string token() const;
    std::string path() const;

    // Applies change under the write lock and saves the file; returns "" or
    // the error text. The in-memory change stays either way.
    std::string update(const std::function<void(State&)>& change);

  private:
    Store() = default;
    mutable std::shared_mutex mu_;
    std::string path_;
    State st_;
    bool brokenFile_ = false;
};

// The changes the core makes, for use inside update().
void setAuth(State& s, const Auth& a);
void clearAuth(State& s);
void setSettings(State& s, const Settings& v);  // applies mergeDefaults
void addSearchHistory(State& s, const std::string& term);
void clearSearchHistory(State& s);
void setDomain(State& s, const std::string& domain);
void adoptConfig(State& s, const std::string& domain, const std::string& danmakuGet,
                 const std::string& danmakuAdd);
Settings mergeDefaults(Settings s);

}  // namespace qv::config
