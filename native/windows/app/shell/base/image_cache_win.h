// The Windows side of the image cache: GDI+ pictures, WinHTTP downloads and
// the images folder under LOCALAPPDATA.
#pragma once

#include <windows.h>
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <string>

#include "native/windows/app/shell/base/image_cache.h"

namespace qv {

// The bitmap of a picture from imageCache().getImage (32-bit ARGB).
Gdiplus::Bitmap* bitmapOf(Picture* picture);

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
