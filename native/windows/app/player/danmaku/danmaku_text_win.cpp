// Sections: measurer | coverage | Direct2D look
#include "native/windows/app/player/danmaku/danmaku_text_win.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "internal/winutil/system_library_win.h"

namespace qv::player {

using Microsoft::WRL::ComPtr;

// The comment texts are UTF-16 already (char16_t): they go to DirectWrite as they are.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// ---- measurer ---------------------------------------------------------------------------

std::unique_ptr<DirectWriteMeasurer> DirectWriteMeasurer::create() {
    // Loaded on the first comment layer, not at every start-up.
    static const auto createFactory =
        winutil::systemEntry<decltype(&DWriteCreateFactory)>(L"dwrite.dll", "DWriteCreateFactory");
    auto m = std::unique_ptr<DirectWriteMeasurer>(new DirectWriteMeasurer());
    // The entry point is looked up once per process, so a null found the first time makes each
    // later create return null too. The test has to come before the call through it.
    if (createFactory == nullptr ||
        FAILED(createFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                             reinterpret_cast<IUnknown**>(m->factory_.GetAddressOf())))) {
        return nullptr;
    }
    return m;
}

// Has to succeed before layout can be used. The old format is dropped first, so if a new one
// cannot be made, layout returns null and does not measure in the previous font.
bool DirectWriteMeasurer::setFont(float fontPx) {
    format_.Reset();
    if (FAILED(factory_->CreateTextFormat(
            L"Microsoft YaHei UI", nullptr, DWRITE_FONT_WEIGHT_SEMI_BOLD, DWRITE_FONT_STYLE_NORMAL,
            DWRITE_FONT_STRETCH_NORMAL, fontPx, L"zh-CN", &format_))) {
        return false;
    }
    // A comment wider than the layout's maxWidth runs on past it and does not break into a second
    // line.
    return SUCCEEDED(format_->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP));
}

// The text's length is passed along, so the view needs no terminating zero. Null means no format
// or a DirectWrite failure; a half-made layout is freed on the way out.
std::unique_ptr<dm::DanmakuTextLayout> DirectWriteMeasurer::layout(std::u16string_view text,
                                                                   float maxWidth,
                                                                   float maxHeight) {
    if (!format_) return nullptr;
    auto out = std::make_unique<DirectWriteLayout>();
    if (FAILED(factory_->CreateTextLayout(reinterpret_cast<const WCHAR*>(text.data()),
                                          static_cast<UINT32>(text.size()), format_.Get(), maxWidth,
                                          maxHeight, &out->text))) {
        return nullptr;
    }
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(out->text->GetMetrics(&metrics))) return nullptr;
    // DirectWrite leaves trailing white space out of this width.
    out->width = metrics.width;
    out->height = metrics.height;
    return out;
}

// ---- coverage ------------------------------------------------------------------------------

// Hands the layout's glyph runs to the bitmap target, white, so that each
// pixel's green channel is the text's coverage.
class CoverageRasterizer::Sink final : public IDWriteTextRenderer {
  public:
    // Both pointers are borrowed from the rasterizer, which sets them before each Draw;
    // DrawGlyphRun uses them unchecked.
    IDWriteBitmapRenderTarget* target = nullptr;
    IDWriteRenderingParams* params = nullptr;

    // Lives inside its rasterizer: no reference counting.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWritePixelSnapping) ||
            iid == __uuidof(IDWriteTextRenderer)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The constant count means a Release by DirectWrite never destroys the object; the
    // rasterizer's unique_ptr does that.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Keeps DirectWrite from rounding baselines to whole pixels, so a fractional origin is
    // honoured.
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* disabled) override {
        *disabled = TRUE;
        return S_OK;
    }
    // Identity: layout coordinates are the target's coordinates, moved only by the origin given to
    // Draw.
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* m) override {
        *m = DWRITE_MATRIX{1, 0, 0, 1, 0, 0};
        return S_OK;
    }
    // Has to agree with the SetPixelsPerDip(1) in draw, or text would be laid out at one scale and
    // painted at another.
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* ppd) override {
        *ppd = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                           const DWRITE_GLYPH_RUN* run,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                           IUnknown*) override {
        // White on the cleared black: full coverage gives 255 and none gives 0, with edges in
        // between. The last argument would receive the painted box, which is not needed here.
        return target->DrawGlyphRun(x, y, mode, run, params, RGB(255, 255, 255), nullptr);
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*,
                                            IUnknown*) override {
        // Succeeds without painting, so that Draw carries on; the mask holds glyphs alone.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*,
                                                IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL,
                                               BOOL, IUnknown*) override {
        return S_OK;
    }
};

CoverageRasterizer::CoverageRasterizer(IDWriteFactory* factory)
    : factory_(factory), sink_(std::make_unique<Sink>()) {}

// Defined here, where Sink is a complete type, as the unique_ptr to it needs in order to delete
// it.
CoverageRasterizer::~CoverageRasterizer() = default;

// Fills out with one coverage byte per pixel, in rows of exactly width bytes. Each false return
// comes before out is touched, so a failed draw leaves the caller's old mask as it was.
bool CoverageRasterizer::draw(const DirectWriteLayout& layout, int32_t width, int32_t height,
                              dm::DanmakuPoint origin, CoverageMask& out) {
    if (width <= 0 || height <= 0 || !layout.text) return false;
    // Made on first use and kept. After a failure the pointer is still null, so the next call
    // tries again.
    if (!interop_ && FAILED(factory_->GetGdiInterop(&interop_))) return false;
    // Linear coverage: no gamma, no contrast boost, no colour fringes.
    if (!params_ && FAILED(factory_->CreateCustomRenderingParams(
                        1.0f, 0.0f, 0.0f, DWRITE_PIXEL_GEOMETRY_FLAT,
                        DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC, &params_))) {
        return false;
    }
    // One target, grown as needed: making one per comment costs more than drawing.
    if (!target_ || width > targetWidth_ || height > targetHeight_) {
        // Each side grows by itself and neither shrinks: a 300x40 target asked for 200x60 becomes
        // 300x60.
        const int32_t w = std::max(width, targetWidth_), h = std::max(height, targetHeight_);
        if (target_) {
            if (FAILED(target_->Resize(static_cast<UINT32>(w), static_cast<UINT32>(h)))) {
                return false;
            }
        } else if (FAILED(interop_->CreateBitmapRenderTarget(nullptr, static_cast<UINT32>(w),
                                                             static_cast<UINT32>(h), &target_))) {
            return false;
        }
        // Recorded only after the target was made or resized, so a failure does not claim room
        // that is not there.
        targetWidth_ = w;
        targetHeight_ = h;
        // A new target takes its scale from the monitor; 1 makes one unit one pixel, whatever the
        // display's scaling.
        target_->SetPixelsPerDip(1);
    }
    DIBSECTION dib{};
    // Asked for on each call, because Resize gives the target another bitmap and an older bits
    // pointer would dangle.
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(target_->GetMemoryDC(), OBJ_BITMAP));
    // GetObjectW fills a whole DIBSECTION only for a DIB section, the kind whose bits can be read
    // directly. The loops below step four bytes a pixel, hence the 32-bit check.
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib ||
        dib.dsBm.bmBits == nullptr || dib.dsBm.bmBitsPixel != 32) {
        return false;
    }
    // The row length comes from the bitmap and not from width: the target may be wider than this
    // comment.
    const auto stride = static_cast<size_t>(dib.dsBm.bmWidthBytes);
    auto* bits = static_cast<uint8_t*>(dib.dsBm.bmBits);
    // The target's bitmap is a top-down DIB.
    auto row = [&](int32_t y) { return bits + static_cast<size_t>(y) * stride; };
    // GDI may batch its drawing, so it must finish before the CPU writes to the same memory.
    GdiFlush();
    // The target still holds the previous comment. Only the asked-for box is cleared, as nothing
    // outside it is read back.
    for (int32_t y = 0; y < height; ++y) std::memset(row(y), 0, static_cast<size_t>(width) * 4);

    sink_->target = target_.Get();
    sink_->params = params_.Get();
    if (FAILED(layout.text->Draw(nullptr, sink_.get(), origin.x, origin.y))) return false;
    // The glyphs may still be queued; without this the copy could read rows that are not painted
    // yet.
    GdiFlush();

    out.width = width;
    out.height = height;
    // Old contents need no clearing, since the loop writes each byte. Rows are packed: at width
    // 200, pixel (5, 2) is byte 405.
    out.alpha.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = row(y);
        uint8_t* dst = &out.alpha[static_cast<size_t>(y) * static_cast<size_t>(width)];
        // Pixels lie in memory as blue, green, red and a spare byte, so green is at offset 1: for
        // x = 3 that is byte 13 of the row.
        for (int32_t x = 0; x < width; ++x) dst[x] = src[x * 4 + 1];
    }
    return true;
}

// ---- Direct2D look --------------------------------------------------------------------------

namespace {

// Red is the top byte and alpha the lowest: 0xFF8000CC gives 1.0, about 0.5, 0 and 0.8. The colour
// is not multiplied by alpha, as Direct2D's brushes expect.
D2D1_COLOR_F colourOf(uint32_t rrggbbaa) {
    return D2D1::ColorF(static_cast<float>((rrggbbaa >> 24) & 0xFF) / 255.0f,
                        static_cast<float>((rrggbbaa >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((rrggbbaa >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(rrggbbaa & 0xFF) / 255.0f);
}

}  // namespace

// Call it between the target's BeginDraw and EndDraw. True means the brushes were made and the
// drawing was issued; Direct2D reports errors of the drawing itself at EndDraw.
bool drawDanmakuLook(ID2D1RenderTarget& target, const dm::DanmakuLook& look, D2D1_POINT_2F offset) {
    // Null for a missing layout as well as for one made by another measurer; neither can be drawn
    // here.
    const auto* layout = dynamic_cast<const DirectWriteLayout*>(look.layout);
    if (layout == nullptr || !layout->text) return false;
    ComPtr<ID2D1SolidColorBrush> outline;
    if (FAILED(target.CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, look.outlineAlpha), &outline))) {
        return false;
    }
    // The outline is the same text drawn once at each of these points. It comes before the fill,
    // which would otherwise be covered by it.
    for (const dm::DanmakuPoint& p : look.outline) {
        target.DrawTextLayout(D2D1::Point2F(offset.x + p.x, offset.y + p.y), layout->text.Get(),
                              outline.Get(), D2D1_DRAW_TEXT_OPTIONS_NO_SNAP);
    }
    // White when the look has no stops. This brush is made even for a gradient, as what is left to
    // paint with if the gradient fails.
    const uint32_t first = look.stops.empty() ? 0xFFFFFFFFu : look.stops.front().colour;
    ComPtr<ID2D1SolidColorBrush> solid;
    if (FAILED(target.CreateSolidColorBrush(colourOf(first), &solid))) return false;
    ID2D1Brush* fill = solid.Get();
    ComPtr<ID2D1GradientStopCollection> stops;
    ComPtr<ID2D1LinearGradientBrush> gradient;
    if (look.gradient && look.stops.size() >= 2) {
        std::vector<D2D1_GRADIENT_STOP> d2dStops;
        for (const GradientStop& s : look.stops)
            d2dStops.push_back({s.position, colourOf(s.colour)});
        // Failure here is not fatal: fill still points at the solid brush, and the comment appears
        // in its first colour.
        if (SUCCEEDED(target.CreateGradientStopCollection(
                d2dStops.data(), static_cast<UINT32>(d2dStops.size()), D2D1_GAMMA_2_2,
                D2D1_EXTEND_MODE_CLAMP, &stops)) &&
            SUCCEEDED(target.CreateLinearGradientBrush(
                D2D1::LinearGradientBrushProperties(
                    D2D1::Point2F(offset.x + look.gradientStart.x, offset.y + look.gradientStart.y),
                    D2D1::Point2F(offset.x + look.gradientEnd.x, offset.y + look.gradientEnd.y)),
                stops.Get(), &gradient))) {
            // A bare pointer is enough, because gradient is declared outside this block and lives
            // until the function returns.
            fill = gradient.Get();
        }
    }
    // Uses the same no-snap option as the outline, so both keep their fractional positions and
    // stay aligned with each other.
    target.DrawTextLayout(D2D1::Point2F(offset.x + look.origin.x, offset.y + look.origin.y),
                          layout->text.Get(), fill, D2D1_DRAW_TEXT_OPTIONS_NO_SNAP);
    return true;
}

}  // namespace qv::player
