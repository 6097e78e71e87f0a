// Decoded posters, avatars and banners by address. Painters ask getImage and
// get nothing until the picture is ready; the first ask starts one download
// thread, which reads the disk copy or fetches the address, and hands the
// bytes to the UI thread, where they are decoded and entered in the table.
// The table keeps at most 180 pictures, the least recently used going first;
// disk copies stay.
//
// The platform work (files, HTTP, decoding) sits behind ImageBackend, so the
// table's rules run in native tests; image_cache_win.cpp has the real one.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "native/windows/app/shell/base/platform.h"

namespace qv {

// A decoded picture (a 32-bit ARGB GDI+ bitmap on Windows).
class Picture {
  public:
    virtual ~Picture() = default;
};

class ImageBackend {
  public:
    virtual ~ImageBackend() = default;
    // The disk copy's bytes; empty when there is none, or it is empty, or it
    // is 20 MiB or larger.
    virtual std::string readFile(const std::string& path) = 0;
    virtual void writeFile(const std::string& path, const std::string& bytes) = 0;
    virtual void removeFile(const std::string& path) = 0;
    // The body of a successful (2xx) complete response; empty on any failure,
    // for error pages, for cut transfers and above 20 MiB.
    virtual std::string download(const std::string& url) = 0;
    // Null when the bytes are not a picture, are zero-sized, or are larger
    // than kMaxImagePixels.
    virtual std::unique_ptr<Picture> decode(const std::string& bytes) = 0;
};

inline constexpr std::size_t kImageCacheEntries = 180;
inline constexpr std::size_t kMaxImageFileBytes = 20 * 1024 * 1024;
// One small file must not make us allocate a huge bitmap: 16 Mpx is 64 MiB.
inline constexpr uint64_t kMaxImagePixels = 16ull * 1024 * 1024;

// Trimmed; "//host/x" becomes "https://host/x"; "" stays "".
std::string normalizeImageAddress(std::string_view address);
// 64-bit FNV-1a of the address bytes in lower-case hex, no leading zeros.
std::string imageFileName(std::string_view normalizedAddress);
// Whether bytes begin like a picture format the decoder reads (PNG, JPEG,
// GIF, BMP, TIFF, ICO): only such bytes are kept on disk.
bool looksLikeImage(std::string_view bytes);

class ImageCache {
  public:
    using Post = std::function<void(Closure)>;
    using Start = std::function<bool(Closure)>;

    // post hands a closure to the UI thread; start runs one on a new thread.
    ImageCache(std::shared_ptr<ImageBackend> backend, Post post, Start start);

    // Fixed at start-up, before the first download.
    void setImagesFolder(std::string folder) { folder_ = std::move(folder); }
    const std::string& imagesFolder() const { return folder_; }

    // UI thread. The picture belongs to the cache and stays valid for the
    // rest of the current paint; null while not (or never) available.
    Picture* getImage(std::string_view address);
    // UI thread. The picture when the table holds it; unlike getImage it
    // starts no download and leaves the least-recently-used order alone.
    Picture* find(std::string_view address);

    // UI thread: the result of one download.
    void onImageLoaded(const std::string& address, const std::string& bytes, bool fromDisk);

    // Shut-down: disposes every picture; pending and failed sets stay.
    void clear();

    // Worker thread: the body of one download.
    void fetchImageTask(const std::string& address);

    std::size_t size() const;
    bool isFailed(const std::string& address) const;

  private:
    struct Entry {
        std::string address;
        std::unique_ptr<Picture> picture;
    };

    std::string pathFor(const std::string& address) const;

    std::shared_ptr<ImageBackend> backend_;
    Post post_;
    Start start_;
    std::string folder_;

    mutable std::mutex mu_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::unordered_set<std::string> pending_;
    std::unordered_set<std::string> failed_;
};

// The program's cache: the Windows backend, postToUi and runDetached. Made
// on first use on the UI thread, in the installed base objects.
ImageCache& imageCache();

}  // namespace qv
