// A picture file made from a GDI+ bitmap, for tests that need the small,
// compressed bytes a downloaded poster comes as (a PNG), not a BMP.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <wrl/client.h>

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

}  // namespace qv::testpictures
