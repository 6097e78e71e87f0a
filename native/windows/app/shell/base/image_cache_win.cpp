#include "native/windows/app/shell/base/image_cache_win.h"

#include <winhttp.h>

#include <memory>
#include <vector>

#include "internal/winutil/wide.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv {

namespace {

std::wstring& userAgent() {
    static std::wstring ua = L"QuorvexPC";
    return ua;
}

class GdiPicture final : public Picture {
  public:
    explicit GdiPicture(std::unique_ptr<Gdiplus::Bitmap> b) : bitmap(std::move(b)) {}
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
};

struct InternetHandle {
    HINTERNET h = nullptr;
    explicit InternetHandle(HINTERNET v) : h(v) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() {
        if (h) WinHttpCloseHandle(h);
    }
};

struct FileHandle {
    HANDLE h;
    explicit FileHandle(HANDLE v) : h(v) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

std::wstring envVar(const wchar_t* name) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring v(n, L'\0');
    DWORD got = GetEnvironmentVariableW(name, v.data(), n);
    v.resize(got < n ? got : 0);
    return v;
}

class WindowsImageBackend final : public ImageBackend {
  public:
    std::string readFile(const std::string& path) override {
        FileHandle f(CreateFileW(winutil::toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (f.h == INVALID_HANDLE_VALUE) return {};
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(f.h, &size) || size.QuadPart < 1 ||
            size.QuadPart >= static_cast<LONGLONG>(kMaxImageFileBytes)) {
            return {};
        }
        std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        if (!ReadFile(f.h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
            return {};
        bytes.resize(got);
        return bytes;
    }

    void writeFile(const std::string& path, const std::string& bytes) override {
        std::wstring wpath = winutil::toWide(path);
        bool ok = false;
        {
            FileHandle f(CreateFileW(wpath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            if (f.h == INVALID_HANDLE_VALUE) return;
            DWORD wrote = 0;
            ok = WriteFile(f.h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                 wrote == bytes.size();
        }
        // A half-written copy would be trusted next time.
        if (!ok) DeleteFileW(wpath.c_str());
    }

    void removeFile(const std::string& path) override {
        DeleteFileW(winutil::toWide(path).c_str());
    }

    std::string download(const std::string& url) override {
        std::wstring wurl = winutil::toWide(url);
        wchar_t host[257] = {}, path[4097] = {}, extra[2049] = {};
        URL_COMPONENTS uc{};
        uc.dwStructSize = sizeof uc;
        uc.lpszHostName = host;
        uc.dwHostNameLength = 257;
        uc.lpszUrlPath = path;
        uc.dwUrlPathLength = 4097;
        uc.lpszExtraInfo = extra;
        uc.dwExtraInfoLength = 2049;
        if (wurl.empty() || !WinHttpCrackUrl(wurl.c_str(), 0, 0, &uc)) return {};
        if (uc.nScheme != INTERNET_SCHEME_HTTP && uc.nScheme != INTERNET_SCHEME_HTTPS) return {};

        InternetHandle session(WinHttpOpen(userAgent().c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session.h) return {};
        WinHttpSetTimeouts(session.h, 8000, 8000, 15000, 20000);
        InternetHandle connect(WinHttpConnect(session.h, host, uc.nPort, 0));
        if (!connect.h) return {};
        std::wstring object = std::wstring(path) + extra;
        InternetHandle request(
            WinHttpOpenRequest(connect.h, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                               WINHTTP_DEFAULT_ACCEPT_TYPES,
                               uc.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
        if (!request.h) return {};
        if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request.h, nullptr)) {
            return {};
        }
        // Only a successful reply is a picture; an error page is not.
        DWORD status = 0, len = sizeof status;
        if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &len,
                                 WINHTTP_NO_HEADER_INDEX) ||
            status < 200 || status > 299) {
            return {};
        }
        std::string body;
        while (true) {
            DWORD avail = 0;
            // A transfer that breaks off is not a whole picture.
            if (!WinHttpQueryDataAvailable(request.h, &avail)) return {};
            if (avail == 0) break;
            size_t at = body.size();
            if (at + avail > kMaxImageFileBytes) return {};
            body.resize(at + avail);
            DWORD got = 0;
            if (!WinHttpReadData(request.h, body.data() + at, avail, &got)) return {};
            body.resize(at + got);
        }
        return body;
    }

    std::unique_ptr<Picture> decode(const std::string& bytes) override {
        if (bytes.size() < 8) return nullptr;
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (!mem) return nullptr;
        void* p = GlobalLock(mem);
        if (!p) {
            GlobalFree(mem);
            return nullptr;
        }
        memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(mem);
        IStream* stream = nullptr;
        if (CreateStreamOnHGlobal(mem, TRUE, &stream) != S_OK) {
            GlobalFree(mem);
            return nullptr;
        }
        std::unique_ptr<Gdiplus::Bitmap> out;
        {
            std::unique_ptr<Gdiplus::Bitmap> src(Gdiplus::Bitmap::FromStream(stream));
            if (src && src->GetLastStatus() == Gdiplus::Ok) {
                UINT w = src->GetWidth(), h = src->GetHeight();
                if (w > 0 && h > 0 && static_cast<uint64_t>(w) * h <= kMaxImagePixels) {
                    out.reset(src->Clone(0, 0, static_cast<INT>(w), static_cast<INT>(h),
                                         PixelFormat32bppARGB));
                    if (out && out->GetLastStatus() != Gdiplus::Ok) out.reset();
                }
            }
        }
        stream->Release();
        if (!out) return nullptr;
        return std::make_unique<GdiPicture>(std::move(out));
    }
};

}  // namespace

Gdiplus::Bitmap* bitmapOf(Picture* picture) {
    auto* g = dynamic_cast<GdiPicture*>(picture);
    return g ? g->bitmap.get() : nullptr;
}

std::string defaultImagesFolder() {
    std::wstring base = envVar(L"LOCALAPPDATA");
    if (base.empty()) base = L".";
    return winutil::toUtf8(base) + "\\QuorvexPC\\images";
}

bool createImagesFolder(const std::string& folder) {
    std::wstring w = winutil::toWide(folder);
    for (size_t i = 0; i <= w.size(); ++i) {
        if (i == w.size() || w[i] == L'\\' || w[i] == L'/') {
            std::wstring part = w.substr(0, i);
            if (part.empty() || (part.size() == 2 && part[1] == L':')) continue;
            CreateDirectoryW(part.c_str(), nullptr);
        }
    }
    DWORD attr = GetFileAttributesW(w.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

void setImageUserAgent(const std::string& ua) {
    userAgent() = ua.empty() ? std::wstring(L"QuorvexPC") : winutil::toWide(ua);
}

std::shared_ptr<ImageBackend> makeWindowsImageBackend() {
    return std::make_shared<WindowsImageBackend>();
}

ImageCache& imageCache() {
    static ImageCache cache(
        makeWindowsImageBackend(), [](Closure c) { postToUi(std::move(c)); },
        [](Closure c) { return runDetached(std::move(c)); });
    return cache;
}

}  // namespace qv
