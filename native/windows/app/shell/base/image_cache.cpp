#include "native/windows/app/shell/base/image_cache.h"

#include <cstdio>

namespace qv {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::string normalizeImageAddress(std::string_view a) {
    while (!a.empty() && isSpace(a.front())) a.remove_prefix(1);
    while (!a.empty() && isSpace(a.back())) a.remove_suffix(1);
    if (startsWith(a, "//")) return "https:" + std::string(a);
    return std::string(a);
}

std::string imageFileName(std::string_view address) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : address) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(h));
    return buf;
}

bool looksLikeImage(std::string_view b) {
    return startsWith(b, "\x89PNG\r\n\x1a\n") || startsWith(b, "\xff\xd8\xff") ||
           startsWith(b, "GIF87a") || startsWith(b, "GIF89a") || startsWith(b, "BM") ||
           startsWith(b, std::string_view("II*\0", 4)) ||
           startsWith(b, std::string_view("MM\0*", 4)) ||
           startsWith(b, std::string_view("\0\0\1\0", 4));
}

ImageCache::ImageCache(std::shared_ptr<ImageBackend> backend, Post post, Start start)
    : backend_(std::move(backend)), post_(std::move(post)), start_(std::move(start)) {}

std::string ImageCache::pathFor(const std::string& address) const {
    return folder_ + "\\" + imageFileName(address);
}

Picture* ImageCache::getImage(std::string_view raw) {
    std::string address = normalizeImageAddress(raw);
    if (address.empty()) return nullptr;
    {
        std::lock_guard lock(mu_);
        if (auto it = index_.find(address); it != index_.end()) {
            // A picture in use moves to the front, so the one evicted is the
            // one asked for least recently (splice keeps the iterators valid).
            entries_.splice(entries_.begin(), entries_, it->second);
            return it->second->picture.get();
        }
        if (pending_.count(address) || failed_.count(address)) return nullptr;
        pending_.insert(address);
    }
    if (!start_([this, address] { fetchImageTask(address); })) {
        // No thread for it: count it as failed rather than pending forever.
        std::lock_guard lock(mu_);
        pending_.erase(address);
        failed_.insert(address);
    }
    return nullptr;
}

Picture* ImageCache::find(std::string_view raw) {
    std::string address = normalizeImageAddress(raw);
    std::lock_guard lock(mu_);
    auto it = index_.find(address);
    return it == index_.end() ? nullptr : it->second->picture.get();
}

void ImageCache::fetchImageTask(const std::string& address) {
    std::string path = pathFor(address);
    std::string bytes = backend_->readFile(path);
    bool fromDisk = !bytes.empty();
    if (!fromDisk) {
        bytes = backend_->download(address);
        // Error pages and cut or foreign bytes never become a trusted copy.
        if (!bytes.empty() && looksLikeImage(bytes)) backend_->writeFile(path, bytes);
    }
    post_([this, address, bytes = std::move(bytes), fromDisk] {
        onImageLoaded(address, bytes, fromDisk);
    });
}

void ImageCache::onImageLoaded(const std::string& address, const std::string& bytes,
                               bool fromDisk) {
    std::unique_ptr<Picture> picture;
    if (bytes.size() >= 8) picture = backend_->decode(bytes);
    if (!picture && fromDisk) {
        // A copy that does not decode would fail every later run too.
        backend_->removeFile(pathFor(address));
    }
    std::lock_guard lock(mu_);
    pending_.erase(address);
    if (!picture) {
        failed_.insert(address);
        return;
    }
    entries_.push_front(Entry{address, std::move(picture)});
    index_[address] = entries_.begin();
    while (entries_.size() > kImageCacheEntries) {
        index_.erase(entries_.back().address);
        entries_.pop_back();
    }
}

void ImageCache::clear() {
    std::lock_guard lock(mu_);
    index_.clear();
    entries_.clear();
}

std::size_t ImageCache::size() const {
    std::lock_guard lock(mu_);
    return entries_.size();
}

bool ImageCache::isFailed(const std::string& address) const {
    std::lock_guard lock(mu_);
    return failed_.count(address) != 0;
}

}  // namespace qv
