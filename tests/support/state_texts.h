// The texts of a fresh state, byte for byte, as the store writes them and the
// core hands them out: the default state.json (and its logged-out "auth"
// member), the compact default settings and the compact logged-out login.
#pragma once

#include <string>

namespace qv::testsupport {

// The logged-out "auth" member as state.json holds it.
inline constexpr const char* kLoggedOutAuthMember = R"("auth": {
    "token": "",
    "user_id": 0,
    "username": "",
    "nickname": "",
    "avatar": "",
    "is_vip": false,
    "vip_expire_time": "",
    "login_at": "0001-01-01T00:00:00Z"
  })";

// state.json holding the default state and the given device id.
inline std::string defaultStateFile(const std::string& deviceId) {
    std::string file = "{\n  \"device_id\": \"" + deviceId + "\",\n";
    file += R"(  "domain": "",
  "danmaku_get": "",
  "danmaku_add": "",
  "encryption_detected": false,
  )";
    file += kLoggedOutAuthMember;
    file += R"(,
  "settings": {
    "player_backend": "mpv",
    "mpv_path": "",
    "mpv_extra_args": null,
    "hardware_decode": true,
    "default_quality": "1080",
    "volume": 80,
    "speed": 1,
    "danmaku_enabled": true,
    "danmaku_opacity": 80,
    "danmaku_font_size": 22,
    "danmaku_color": "#FFFFFF",
    "auto_play_next": true,
    "resume_playback": true,
    "auto_switch_cdn": true,
    "encryption": "on",
    "entry_url": ""
  },
  "search_history": null
})";
    return file;
}

// The default settings as qv_settings gives them.
inline constexpr const char* kDefaultSettingsText =
    R"({"player_backend":"mpv","mpv_path":"","mpv_extra_args":null,"hardware_decode":true,)"
    R"("default_quality":"1080","volume":80,"speed":1,"danmaku_enabled":true,)"
    R"("danmaku_opacity":80,"danmaku_font_size":22,"danmaku_color":"#FFFFFF",)"
    R"("auto_play_next":true,"resume_playback":true,"auto_switch_cdn":true,"encryption":"on",)"
    R"("entry_url":""})";

// Nobody logged in, as qv_auth gives it.
inline constexpr const char* kLoggedOutText =
    R"({"token":"","user_id":0,"username":"","nickname":"","avatar":"","is_vip":false,)"
    R"("vip_expire_time":"","login_at":"0001-01-01T00:00:00Z"})";

}  // namespace qv::testsupport
