// Test pictures: a picture file made from a GDI+ bitmap, for tests that need
// the small, compressed bytes a downloaded poster comes as (a PNG), not a BMP;
// and a two-coloured bitmap.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

namespace qv::testpictures {

// The bitmap as PNG bytes; empty when GDI+ has no PNG encoder or failed.
inline std::string pngOf(Gdiplus::Bitmap& bitmap) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return {};
    std::vector<unsigned char> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return {};
    const CLSID* png = nullptr;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") png = &encoders[i].Clsid;
    }
    Microsoft::WRL::ComPtr<IStream> stream;
    if (png == nullptr || CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()) != S_OK ||
        bitmap.Save(stream.Get(), png, nullptr) != Gdiplus::Ok) {
        return {};
    }
    HGLOBAL memory = nullptr;
    if (GetHGlobalFromStream(stream.Get(), &memory) != S_OK) return {};
    STATSTG stat{};
    if (stream->Stat(&stat, STATFLAG_NONAME) != S_OK) return {};
    const void* bytes = GlobalLock(memory);
    if (bytes == nullptr) return {};
    std::string out(static_cast<const char*>(bytes), static_cast<size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    return out;
}

// A w x h picture, red on its left half and blue on its right: which half
// of a picture reached the target shows whether it was cropped or scaled.
inline std::unique_ptr<Gdiplus::Bitmap> halves(int w, int h) {
    auto b = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(b.get());
    Gdiplus::SolidBrush red(Gdiplus::Color(0xffff0000)), blue(Gdiplus::Color(0xff0000ff));
    g.FillRectangle(&red, 0, 0, w / 2, h);
    g.FillRectangle(&blue, w / 2, 0, w - w / 2, h);
    return b;
}

}  // namespace qv::testpictures
