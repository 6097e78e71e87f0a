// DirectWrite for both danmaku backends: the comment font and its layouts
// (the renderer's measurer), a layout's coverage drawn once on the CPU (the
// layered-window layer), and a look drawn with Direct2D (the composition
// layer's surfaces).
#pragma once

#ifdef _WIN32

#include <d2d1_1.h>
#include <dwrite.h>
#include <windows.h>
#include <wrl/client.h>

#include <memory>
#include <string_view>

#include "native/windows/app/danmaku/danmaku_backend.h"
#include "native/windows/app/player/danmaku/danmaku_layer.h"

namespace qv::player {

// One laid-out comment; the backends draw its DirectWrite layout.
class DirectWriteLayout final : public dm::DanmakuTextLayout {
  public:
    Microsoft::WRL::ComPtr<IDWriteTextLayout> text;
};

// "Microsoft YaHei UI", semi-bold, zh-CN, no wrapping, at the renderer's size.
class DirectWriteMeasurer final : public dm::DanmakuTextMeasurer {
  public:
    // Null when DirectWrite cannot be started.
    static std::unique_ptr<DirectWriteMeasurer> create();
    bool setFont(float fontPx) override;
    std::unique_ptr<dm::DanmakuTextLayout> layout(std::u16string_view text, float maxWidth,
                                                  float maxHeight) override;
    IDWriteFactory* factory() const { return factory_.Get(); }

  private:
    Microsoft::WRL::ComPtr<IDWriteFactory> factory_;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format_;
};

// A layout's coverage on the CPU: grayscale, no hinting to whole pixels.
class CoverageRasterizer {
  public:
    explicit CoverageRasterizer(IDWriteFactory* factory);
    ~CoverageRasterizer();
    CoverageRasterizer(const CoverageRasterizer&) = delete;
    CoverageRasterizer& operator=(const CoverageRasterizer&) = delete;
    // The layout drawn once with its top-left at origin on a width x height
    // mask; false when DirectWrite fails.
    bool draw(const DirectWriteLayout& layout, int32_t width, int32_t height,
              dm::DanmakuPoint origin, CoverageMask& out);

  private:
    class Sink;
    Microsoft::WRL::ComPtr<IDWriteFactory> factory_;
    Microsoft::WRL::ComPtr<IDWriteGdiInterop> interop_;
    Microsoft::WRL::ComPtr<IDWriteBitmapRenderTarget> target_;
    Microsoft::WRL::ComPtr<IDWriteRenderingParams> params_;
    std::unique_ptr<Sink> sink_;
    int32_t targetWidth_ = 0, targetHeight_ = 0;
};

// The look drawn on target with its top-left at offset (which BeginDraw and
// the clip are the caller's): eight outline copies, then the fill. False
// when the outline brush cannot be made; a gradient that cannot be made
// falls back to the solid fill.
bool drawDanmakuLook(ID2D1RenderTarget& target, const dm::DanmakuLook& look, D2D1_POINT_2F offset);

}  // namespace qv::player

#endif  // _WIN32
