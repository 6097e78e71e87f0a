// Test helpers for code that reads APPDATA and writes files: a fresh folder
// per test, environment variables set from UTF-8 (UTF-16 on Windows, so a
// Chinese folder name survives), and whole-file reads and writes.
//   paths and environment: pathOf, utf8Of, setEnv, getEnv
//   files:                 readBytes, writeBytes
//   folders:               TempDir (a fresh folder), TempHome (APPDATA in one)
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace qv::testenv {

namespace fs = std::filesystem;

inline fs::path pathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const fs::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Sets (or, for "", removes) an environment variable.
inline void setEnv(const char* name, const std::string& utf8) {
#ifdef _WIN32
    std::wstring n = pathOf(name).wstring();
    std::wstring v = pathOf(utf8).wstring();
    _wputenv_s(n.c_str(), v.c_str());
#else
    if (utf8.empty())
        unsetenv(name);
    else
        setenv(name, utf8.c_str(), 1);
#endif
}

// The value of an environment variable in UTF-8; "" when unset.
inline std::string getEnv(const char* name) {
#ifdef _WIN32
    const wchar_t* v = _wgetenv(pathOf(name).wstring().c_str());
    return v ? utf8Of(fs::path(v)) : std::string();
#else
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
#endif
}

inline std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeBytes(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

// A new empty folder under the system's temporary folder, removed again by
// the destructor.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ =
            fs::temp_directory_path() / ("qv-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A fresh folder that APPDATA and the token key folder point into.
class TempHome {
  public:
    explicit TempHome(const std::string& appDataUtf8 = "AppData/Roaming")
        : appData_(root_.path() / pathOf(appDataUtf8)) {
        setEnv("APPDATA", utf8Of(appData_));
        setEnv("XDG_CONFIG_HOME", utf8Of(root() / "xdg"));
    }

    const fs::path& root() const { return root_.path(); }
    const fs::path& appData() const { return appData_; }
    fs::path stateDir() const { return appData_ / "QuorvexPC"; }
    fs::path statePath() const { return stateDir() / "state.json"; }

  private:
    TempDir root_;
    fs::path appData_;
};

}  // namespace qv::testenv
