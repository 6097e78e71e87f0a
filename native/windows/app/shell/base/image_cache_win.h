// The Windows side of the image cache: GDI+ pictures (each with its copies
// scaled for drawing), WinHTTP downloads and the images folder under
// LOCALAPPDATA.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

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
class GdiPicture {
  public:
    // The card size, and the previous one while a window is resized.
    static constexpr std::size_t kScaledCopies = 2;
    using CopyKey = std::array<float, 9>;

    explicit GdiPicture(std::unique_ptr<Gdiplus::Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}

    Gdiplus::Bitmap* bitmap() const { return bitmap_.get(); }
    float width() const;
    float height() const;

    // The copy kept for key (equal to a thousandth of a pixel); null when none.
    Gdiplus::Bitmap* copy(const CopyKey& key);
    // Keeps copy for key, dropping the least recently used beyond the limit.
    Gdiplus::Bitmap* keepCopy(const CopyKey& key, std::unique_ptr<Gdiplus::Bitmap> copy);
    std::size_t copies() const { return copies_.size(); }

  private:
    struct Copy {
        CopyKey key;
        std::unique_ptr<Gdiplus::Bitmap> bitmap;
    };
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
    std::vector<Copy> copies_;  // the most recently used first
};

// The bitmap of a picture from imageCache().getImage (32-bit ARGB).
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
