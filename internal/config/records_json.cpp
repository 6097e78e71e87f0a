// Reading and writing the records of state.json. Sections: strict reader,
// writers, state file, salvage of a broken file's device id.
#include "internal/config/records_json.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "internal/config/login_time.h"

namespace qv::config {

namespace {

// ---- strict reader ---------------------------------------------------------

// A JSON integer that fits in 64 signed bits ("80", not "80.0" or "8e1").
bool readInteger(const Json& v, int64_t& out) {
    if (!v.is_number_integer()) return false;
    // The parser stores non-negative integers as unsigned. Without this test 9223372036854775808,
    // one above the signed maximum, would turn negative in the conversion below. Numbers beyond 64
    // bits are parsed as floating point and already fail the first test.
    if (v.is_number_unsigned() &&
        v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
        return false;
    }
    out = v.get<int64_t>();
    return true;
}

// Reads typed members of one object; the first wrong type marks the read bad.
class Reader {
  public:
    // Goes from true to false and never back. Reading carries on after a wrong type, so the caller
    // must test ok at the end, before it uses the record.
    bool ok = true;

    // Returns the state of the whole read, not just of this check: after an earlier wrong type it
    // is false even for a proper object, and the section is skipped.
    bool object(const Json& j) {
        if (!j.is_object()) ok = false;
        return ok;
    }
    void text(const Json& o, const char* k, std::string& out) {
        if (auto v = member(o, k)) {
            if (v->is_string())
                out = v->get<std::string>();
            else
                ok = false;
        }
    }
    void flag(const Json& o, const char* k, bool& out) {
        if (auto v = member(o, k)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                ok = false;
        }
    }
    void optionalFlag(const Json& o, const char* k, std::optional<bool>& out) {
        if (auto v = member(o, k)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                ok = false;
        }
    }
    void integer(const Json& o, const char* k, int64_t& out) {
        if (auto v = member(o, k)) {
            // readInteger sets out only on success, so a refused value leaves the field as it was.
            if (!readInteger(*v, out)) ok = false;
        }
    }
    // An integer too large for int is still an integer: it reads as 0, which
    // the settings repair then replaces like any other value out of range.
    void integer(const Json& o, const char* k, int& out) {
        if (auto v = member(o, k)) {
            int64_t wide = 0;
            if (!readInteger(*v, wide)) {
                ok = false;
                return;
            }
            bool fits =
                wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max();
            // A volume of 3000000000 thus becomes 0, which mergeDefaults later turns into 80.
            out = fits ? static_cast<int>(wide) : 0;
        }
    }
    void number(const Json& o, const char* k, double& out) {
        if (auto v = member(o, k)) {
            if (v->is_number())
                out = v->get<double>();
            else
                ok = false;
        }
    }
    void textList(const Json& o, const char* k, std::optional<std::vector<std::string>>& out) {
        auto v = member(o, k);
        if (!v) return;
        if (!v->is_array()) {
            ok = false;
            return;
        }
        // Built aside and moved at the end, so a wrong element leaves out untouched. An empty
        // array gives an empty list, which is distinct from the unset list of a missing or null
        // member; a null element becomes an empty text.
        std::vector<std::string> list;
        for (const auto& e : *v) {
            if (e.is_null())
                list.emplace_back();
            else if (e.is_string())
                list.push_back(e.get<std::string>());
            else {
                ok = false;
                return;
            }
        }
        out = std::move(list);
    }
    // Makes null and missing the same for all the typed readers. The pointer refers into o and is
    // good only while o lives unchanged.
    const Json* member(const Json& o, const char* k) const {
        auto it = o.find(k);
        if (it == o.end() || it->is_null()) return nullptr;
        return &*it;
    }
};

// A new Settings already carries defaults such as "mpv" and 80. They are undone here so that a
// missing member reads as empty. A field added to Settings with a non-empty initial value needs a
// line here too, or parsing would report that value as if the text had held it.
Settings emptySettings() {
    Settings s;
    s.playerBackend.clear();
    s.mpvPath.clear();
    s.mpvExtraArgs.reset();
    s.hardwareDecode = false;
    s.defaultQuality.clear();
    s.volume = 0;
    s.speed = 0;
    s.danmakuEnabled = false;
    s.danmakuOpacity = 0;
    s.danmakuFontSize = 0;
    s.danmakuColor.clear();
    s.autoPlayNext = false;
    s.resumePlayback = false;
    s.autoSwitchCdn.reset();
    s.encryption.clear();
    s.entryUrl.clear();
    return s;
}

// The names must match those settingsObject writes. Unknown members are ignored, so they disappear
// when the record is next written.
void readSettings(Reader& r, const Json& o, Settings& s) {
    if (!r.object(o)) return;
    r.text(o, "player_backend", s.playerBackend);
    r.text(o, "mpv_path", s.mpvPath);
    r.textList(o, "mpv_extra_args", s.mpvExtraArgs);
    r.flag(o, "hardware_decode", s.hardwareDecode);
    r.text(o, "default_quality", s.defaultQuality);
    r.integer(o, "volume", s.volume);
    r.number(o, "speed", s.speed);
    r.flag(o, "danmaku_enabled", s.danmakuEnabled);
    r.integer(o, "danmaku_opacity", s.danmakuOpacity);
    r.integer(o, "danmaku_font_size", s.danmakuFontSize);
    r.text(o, "danmaku_color", s.danmakuColor);
    r.flag(o, "auto_play_next", s.autoPlayNext);
    r.flag(o, "resume_playback", s.resumePlayback);
    // Missing stays unset rather than false; settingsObject then leaves the member out again.
    r.optionalFlag(o, "auto_switch_cdn", s.autoSwitchCdn);
    r.text(o, "encryption", s.encryption);
    r.text(o, "entry_url", s.entryUrl);
}

void readAuth(Reader& r, const Json& o, Auth& a) {
    if (!r.object(o)) return;
    r.text(o, "token", a.token);
    r.integer(o, "user_id", a.userId);
    r.text(o, "username", a.username);
    r.text(o, "nickname", a.nickname);
    r.text(o, "avatar", a.avatar);
    r.flag(o, "is_vip", a.isVip);
    r.text(o, "vip_expire_time", a.vipExpireTime);
    // Handled apart from the typed readers because one text fills two fields. Null or missing
    // leaves the time unset, while a text that parseLoginTime refuses fails the whole read, just
    // as a wrong type does.
    if (auto v = r.member(o, "login_at")) {
        if (!v->is_string() || !parseLoginTime(v->get_ref<const std::string&>(), a.loginAtUnixNanos,
                                               a.loginAtOffsetSeconds)) {
            r.ok = false;
        }
    }
}

// Parses text; the literal null reads as an empty object.
std::optional<Json> parseObjectText(std::string_view text) {
    // With exceptions switched off (the last argument), bad text comes back as a discarded value
    // instead of a throw.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    if (j.is_null()) return Json::object();
    if (!j.is_object()) return std::nullopt;
    return j;
}

// ---- writers ---------------------------------------------------------------

// Whole numbers are written without a fraction ("1", not "1.0").
Json numberJson(double v) {
    // The finite and size tests come before the cast, which is undefined for NaN, infinity or
    // values outside int64_t. Below 1e15 a whole double converts exactly: 2.0 becomes 2, while 1.5
    // stays a double.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
        return Json(static_cast<int64_t>(v));
    }
    return Json(v);
}

Json textListJson(const std::optional<std::vector<std::string>>& list) {
    // Unset is written as null and an empty list as [], so textList can tell them apart when
    // reading back.
    if (!list) return Json(nullptr);
    Json a = Json::array();
    for (const auto& t : *list) a.push_back(t);
    return a;
}

bool isHex32(std::string_view s) {
    if (s.size() != 32) return false;
    for (char c : s) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

// The four characters JSON allows as white space between tokens.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

Json authObject(const Auth& a) {
    // Json keeps insertion order, so the order of these assignments is the order in the text.
    // sessionOnly is not written, and the token goes out exactly as the record holds it.
    Json j = Json::object();
    j["token"] = a.token;
    j["user_id"] = a.userId;
    j["username"] = a.username;
    j["nickname"] = a.nickname;
    j["avatar"] = a.avatar;
    j["is_vip"] = a.isVip;
    j["vip_expire_time"] = a.vipExpireTime;
    // An unset time is written as the zero time, which parseLoginTime reads as unset again, so the
    // member is always a text.
    j["login_at"] = formatLoginTime(a.loginAtUnixNanos, a.loginAtOffsetSeconds);
    return j;
}

Json settingsObject(const Settings& s) {
    Json j = Json::object();
    j["player_backend"] = s.playerBackend;
    j["mpv_path"] = s.mpvPath;
    j["mpv_extra_args"] = textListJson(s.mpvExtraArgs);
    j["hardware_decode"] = s.hardwareDecode;
    j["default_quality"] = s.defaultQuality;
    j["volume"] = s.volume;
    j["speed"] = numberJson(s.speed);
    j["danmaku_enabled"] = s.danmakuEnabled;
    j["danmaku_opacity"] = s.danmakuOpacity;
    j["danmaku_font_size"] = s.danmakuFontSize;
    j["danmaku_color"] = s.danmakuColor;
    j["auto_play_next"] = s.autoPlayNext;
    j["resume_playback"] = s.resumePlayback;
    // Unset is shown by absence, not by null as for mpv_extra_args.
    if (s.autoSwitchCdn) j["auto_switch_cdn"] = *s.autoSwitchCdn;
    j["encryption"] = s.encryption;
    j["entry_url"] = s.entryUrl;
    return j;
}

std::string compactText(const Json& j) {
    // The default error handler would throw on invalid UTF-8; this one writes U+FFFD in its place.
    // The -1 asks for a single line without blanks.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string authJson(const Auth& a) { return compactText(authObject(a)); }
std::string settingsJson(const Settings& s) { return compactText(settingsObject(s)); }

std::optional<Settings> parseSettings(std::string_view text) {
    auto j = parseObjectText(text);
    if (!j) return std::nullopt;
    Reader r;
    // Starts from empty values, not defaults: filling gaps is left to mergeDefaults, so a caller
    // can still see what the text lacked.
    Settings s = emptySettings();
    readSettings(r, *j, s);
    // s may be partly filled by now; it is dropped whole.
    if (!r.ok) return std::nullopt;
    return s;
}

// ---- state file --------------------------------------------------------------

std::optional<State> parseStateText(std::string_view text) {
    auto j = parseObjectText(text);
    if (!j) return std::nullopt;
    Reader r;
    State st;
    // A new State holds default settings, which would otherwise survive when the "settings" member
    // is missing or null.
    st.settings = emptySettings();
    r.text(*j, "device_id", st.deviceId);
    r.text(*j, "domain", st.domain);
    r.text(*j, "danmaku_get", st.danmakuGet);
    r.text(*j, "danmaku_add", st.danmakuAdd);
    r.flag(*j, "encryption_detected", st.encryptionDetected);
    // One Reader serves the top level and both sections, so a wrong type in any of them makes the
    // whole state unusable.
    if (auto a = r.member(*j, "auth")) readAuth(r, *a, st.auth);
    if (auto s = r.member(*j, "settings")) readSettings(r, *s, st.settings);
    r.textList(*j, "search_history", st.searchHistory);
    if (!r.ok) return std::nullopt;
    return st;
}

std::string stateText(const State& s) {
    Json j = Json::object();
    j["device_id"] = s.deviceId;
    j["domain"] = s.domain;
    j["danmaku_get"] = s.danmakuGet;
    j["danmaku_add"] = s.danmakuAdd;
    j["encryption_detected"] = s.encryptionDetected;
    j["auth"] = authObject(s.auth);
    j["settings"] = settingsObject(s.settings);
    j["search_history"] = textListJson(s.searchHistory);
    return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

// ---- salvage -----------------------------------------------------------------

std::optional<std::string> salvageDeviceId(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    // An object that parses lands here when, say, a member has the wrong type. Its own top-level
    // device_id decides; the text search below is not tried, so an id nested deeper is not picked
    // up.
    if (j.is_object()) {
        auto it = j.find("device_id");
        if (it != j.end() && it->is_string() && isHex32(it->get_ref<const std::string&>())) {
            return it->get<std::string>();
        }
        return std::nullopt;
    }
    // Not JSON at all (cut short, say): look for the member in the text.
    static constexpr std::string_view key = "\"device_id\"";
    // A match that turns out not to be a usable member only moves the search on to the next
    // occurrence.
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        size_t p = at + key.size();
        while (p < text.size() && isBlank(text[p])) ++p;
        // The same quoted word may stand as a value; only a colon after it makes it a member name.
        if (p >= text.size() || text[p] != ':') continue;
        ++p;
        while (p < text.size() && isBlank(text[p])) ++p;
        // 34 is the opening quote, 32 digits and the closing quote. With the quote at p, the
        // digits fill p + 1 to p + 32 and the closing quote is at p + 33. The length test must
        // come first, because it keeps both index reads inside a text that was cut short.
        if (p + 34 > text.size() || text[p] != '"' || text[p + 33] != '"') continue;
        std::string_view id = text.substr(p + 1, 32);
        if (isHex32(id)) return std::string(id);
    }
    return std::nullopt;
}

}  // namespace qv::config
