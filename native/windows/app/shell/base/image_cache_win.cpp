#include "native/windows/app/shell/base/image_cache_win.h"

#include <winhttp.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"
#include "native/windows/app/shell/base/base_objects.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv {

// ---- pictures ----------------------------------------------------------------------

GdiPicture::GdiPicture(std::unique_ptr<Gdiplus::Bitmap> bitmap, std::string encoded)
    : bitmap_(std::move(bitmap)), encoded_(std::move(encoded)) {
    if (bitmap_) {
        width_ = static_cast<float>(bitmap_->GetWidth());
        height_ = static_cast<float>(bitmap_->GetHeight());
    } else {
        encoded_.clear();
    }
}

Gdiplus::Bitmap* GdiPicture::bitmap() {
    if (!bitmap_ && !encoded_.empty()) {
        bitmap_ = decodeArgbBitmap(encoded_);
        decodedAgain_ = !rested_;
        rested_ = false;
    }
    return bitmap_.get();
}

Gdiplus::Bitmap* GdiPicture::copy(const CopyKey& key) {
    for (auto it = copies_.begin(); it != copies_.end(); ++it) {
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) {
            same = std::fabs(it->key[i] - key[i]) < 1e-3f;
        }
        if (!same) continue;
        std::rotate(copies_.begin(), it, it + 1);
        return copies_.front().bitmap.get();
    }
    return nullptr;
}

Gdiplus::Bitmap* GdiPicture::keepCopy(const CopyKey& key, std::unique_ptr<Gdiplus::Bitmap> copy) {
    if (!copy) return nullptr;
    const bool pushedOut = copies_.size() >= kScaledCopies;
    if (pushedOut) copies_.pop_back();
    copies_.insert(copies_.begin(), Copy{key, std::move(copy)});
    // A new size that fits beside the others (a slide and its thumbnail)
    // needs the bitmap no longer; one that pushed a size out is a resize.
    if ((!decodedAgain_ || !pushedOut) && !encoded_.empty()) bitmap_.reset();
    return copies_.front().bitmap.get();
}

// ---- the Windows backend -------------------------------------------------------------

namespace {

std::string& userAgent() { return baseObjects().imageUserAgent; }

// The decoded bitmap and its copies scaled for drawing, dropped together.
class WindowsPicture final : public Picture {
  public:
    WindowsPicture(std::unique_ptr<Gdiplus::Bitmap> b, std::string encoded)
        : picture(std::move(b), std::move(encoded)) {}
    GdiPicture picture;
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
        winutil::Handle f(CreateFileW(winutil::toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) return {};
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(f.get(), &size) || size.QuadPart < 1 ||
            size.QuadPart >= static_cast<LONGLONG>(kMaxImageFileBytes)) {
            return {};
        }
        std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        if (!ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
            return {};
        bytes.resize(got);
        return bytes;
    }

    void writeFile(const std::string& path, const std::string& bytes) override {
        std::wstring wpath = winutil::toWide(path);
        bool ok = false;
        {
            winutil::Handle f(CreateFileW(wpath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!f) return;
            DWORD wrote = 0;
            ok = WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote,
                           nullptr) &&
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

        winutil::InternetHandle session(
            WinHttpOpen(winutil::toWide(userAgent()).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) return {};
        WinHttpSetTimeouts(session.get(), 8000, 8000, 15000, 20000);
        winutil::InternetHandle connect(WinHttpConnect(session.get(), host, uc.nPort, 0));
        if (!connect) return {};
        std::wstring object = std::wstring(path) + extra;
        winutil::InternetHandle request(
            WinHttpOpenRequest(connect.get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                               WINHTTP_DEFAULT_ACCEPT_TYPES,
                               uc.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
        if (!request) return {};
        if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request.get(), nullptr)) {
            return {};
        }
        // Only a successful reply is a picture; an error page is not.
        DWORD status = 0, len = sizeof status;
        if (!WinHttpQueryHeaders(
                request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                WINHTTP_HEADER_NAME_BY_INDEX, &status, &len, WINHTTP_NO_HEADER_INDEX) ||
            status < 200 || status > 299) {
            return {};
        }
        std::string body;
        while (true) {
            DWORD avail = 0;
            // A transfer that breaks off is not a whole picture.
            if (!WinHttpQueryDataAvailable(request.get(), &avail)) return {};
            if (avail == 0) break;
            size_t at = body.size();
            if (at + avail > kMaxImageFileBytes) return {};
            body.resize(at + avail);
            DWORD got = 0;
            if (!WinHttpReadData(request.get(), body.data() + at, avail, &got)) return {};
            body.resize(at + got);
        }
        return body;
    }

    std::unique_ptr<Picture> decode(const std::string& bytes) override {
        std::unique_ptr<Gdiplus::Bitmap> bitmap = decodeArgbBitmap(bytes);
        if (!bitmap) return nullptr;
        // Bytes that take no less room than the pixels (a BMP, a tiny
        // icon) are not worth keeping: that picture keeps its bitmap.
        const uint64_t pixels = uint64_t{bitmap->GetWidth()} * bitmap->GetHeight() * 4;
        std::string encoded = bytes.size() < pixels / 2 ? bytes : std::string();
        return std::make_unique<WindowsPicture>(std::move(bitmap), std::move(encoded));
    }
};

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> decodeArgbBitmap(const std::string& bytes) {
    if (bytes.size() < 8) return nullptr;
    // The stream owns its memory and frees it with its last reference.
    Microsoft::WRL::ComPtr<IStream> stream;
    if (CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()) != S_OK) return nullptr;
    ULONG wrote = 0;
    if (stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &wrote) != S_OK ||
        wrote != bytes.size()) {
        return nullptr;
    }
    LARGE_INTEGER start{};
    if (stream->Seek(start, STREAM_SEEK_SET, nullptr) != S_OK) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> src(Gdiplus::Bitmap::FromStream(stream.Get()));
    if (!src || src->GetLastStatus() != Gdiplus::Ok) return nullptr;
    UINT w = src->GetWidth(), h = src->GetHeight();
    if (w == 0 || h == 0 || static_cast<uint64_t>(w) * h > kMaxImagePixels) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> out(
        src->Clone(0, 0, static_cast<INT>(w), static_cast<INT>(h), PixelFormat32bppARGB));
    if (!out || out->GetLastStatus() != Gdiplus::Ok) return nullptr;
    return out;
}

GdiPicture* gdiPictureOf(Picture* picture) {
    auto* w = dynamic_cast<WindowsPicture*>(picture);
    return w ? &w->picture : nullptr;
}

Gdiplus::Bitmap* bitmapOf(Picture* picture) {
    GdiPicture* g = gdiPictureOf(picture);
    return g ? g->bitmap() : nullptr;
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
    userAgent() = ua.empty() ? std::string("QuorvexPC") : ua;
}

std::shared_ptr<ImageBackend> makeWindowsImageBackend() {
    return std::make_shared<WindowsImageBackend>();
}

namespace {

// The program's cache as one of the set's graphics objects: its pictures go
// with it, even while a download still holds the cache itself.
struct ProgramPictures {
    std::shared_ptr<ImageCache> cache;
    ~ProgramPictures() { cache->clear(); }
};

std::shared_ptr<ProgramPictures> makeProgramPictures() {
    // A download holds its cache until it ends: a set that ends meanwhile
    // (a test's) does not take the cache away under the worker.
    auto self = std::make_shared<std::weak_ptr<ImageCache>>();
    auto pictures = std::make_shared<ProgramPictures>();
    pictures->cache = std::make_shared<ImageCache>(
        makeWindowsImageBackend(), [](Closure c) { postToUi(std::move(c)); },
        [self](Closure c) {
            return runDetached([keep = self->lock(), c = std::move(c)] { c(); });
        });
    *self = pictures->cache;
    return pictures;
}

}  // namespace

ImageCache& imageCache() {
    return *baseObjects().graphics.get<ProgramPictures>(makeProgramPictures).cache;
}

}  // namespace qv
