// The Windows side of the image cache: GDI+ pictures (each with its copies
// scaled for drawing), WinHTTP downloads and the images folder under
// LOCALAPPDATA.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "native/windows/app/shell/base/image_cache.h"

namespace qv {

// A decoded picture and the copies the canvas scaled from it for drawing,
// kept beside it and dropped with it. A copy is named by its drawer's key
// (the geometry it was scaled for); at most kScaledCopies are kept, the most
// recently used ones.
//
// A picture made from its file's bytes lets its full-size bitmap go once it
// has a copy, as only the copies are drawn: the bytes are a small part of
// the decoded pixels. The bitmap is decoded again from them when it is asked
// for (a new size to scale for, a backdrop to blur). A copy of a new size
// that fits beside the kept ones lets it go again; once a new size pushes a
// kept one out (a window being resized), it is kept from then on, so a
// picture that keeps changing size is decoded three times at most.
class GdiPicture {
  public:
    // The card size, and the previous one while a window is resized.
    static constexpr std::size_t kScaledCopies = 2;
    using CopyKey = std::array<float, 9>;

    // encoded: the bytes bitmap was decoded from (decodeArgbBitmap); without
    // them the bitmap is always kept.
    explicit GdiPicture(std::unique_ptr<Gdiplus::Bitmap> bitmap, std::string encoded = {});

    // The full-size bitmap, decoded again when it was let go; null when there
    // is none (or the bytes no longer decode).
    Gdiplus::Bitmap* bitmap();
    // Whether the full-size bitmap is in memory now.
    bool holdsBitmap() const { return bitmap_ != nullptr; }
    // Of the full-size picture, also while its bitmap is let go; 0 for none.
    float width() const { return width_; }
    float height() const { return height_; }
    // The file's bytes it was made from; empty when it keeps its bitmap.
    const std::string& encoded() const { return encoded_; }

    // The copy kept for key (equal to a thousandth of a pixel); null when none.
    Gdiplus::Bitmap* copy(const CopyKey& key);
    // Keeps copy for key, dropping the least recently used beyond the limit.
    Gdiplus::Bitmap* keepCopy(const CopyKey& key, std::unique_ptr<Gdiplus::Bitmap> copy);
    std::size_t copies() const { return copies_.size(); }
    // Drops the copies that match (nothing draws them for a while). When one
    // went, a picture with its file's bytes lets its full-size bitmap go too
    // and starts afresh: the decode for its next copy does not keep it.
    template <typename Match>
    void letCopiesGo(Match&& match) {
        auto kept = std::remove_if(copies_.begin(), copies_.end(),
                                   [&](const Copy& c) { return match(c.key); });
        if (kept == copies_.end()) return;
        copies_.erase(kept, copies_.end());
        if (encoded_.empty()) return;
        bitmap_.reset();
        decodedAgain_ = false;
        rested_ = true;
    }

  private:
    struct Copy {
        CopyKey key;
        std::unique_ptr<Gdiplus::Bitmap> bitmap;
    };
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
    std::string encoded_;
    bool decodedAgain_ = false;
    bool rested_ = false;  // let go by letCopiesGo, not yet decoded since
    float width_ = 0, height_ = 0;
    std::vector<Copy> copies_;  // the most recently used first
};

// The picture in bytes as a 32-bit ARGB bitmap; null when they are not a
// picture, are zero-sized, or are larger than kMaxImagePixels.
std::unique_ptr<Gdiplus::Bitmap> decodeArgbBitmap(const std::string& bytes);

// The full-size bitmap of a picture from imageCache().getImage (32-bit
// ARGB), decoded again when it was let go.
Gdiplus::Bitmap* bitmapOf(Picture* picture);
// The same picture with its copies scaled for drawing; null for a null or
// foreign picture.
GdiPicture* gdiPictureOf(Picture* picture);

// LOCALAPPDATA (the current folder when unset) + "\QuorvexPC\images", UTF-8;
// read without a fixed-size buffer, so paths of any length work.
std::string defaultImagesFolder();
// Creates the folder and its missing parents; false when that failed.
bool createImagesFolder(const std::string& folder);

// The User-Agent of the downloads: the core's text, "QuorvexPC" when empty.
void setImageUserAgent(const std::string& userAgent);

// The real backend (also used directly by tests).
std::shared_ptr<ImageBackend> makeWindowsImageBackend();

}  // namespace qv
