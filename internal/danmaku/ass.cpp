// Sections: option repair, the helpers (assTime, escapeASS, assColor), the
// lane layout and the script text.
#include "internal/danmaku/ass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "internal/danmaku/text.h"

namespace qv::danmaku {
namespace {

// Times beyond this many seconds are held at it, so every conversion to an
// integer stays in range (a real episode is far shorter).
constexpr double kMaxTime = 1e12;
// How long a scrolling comment may wait for the lane that frees first.
constexpr double kMaxLaneWait = 1.5;

// Works on a copy and replaces each unusable value with its default. The layout relies on this: a
// font size of at least 1 gives a line height of at least 1, so the lane count never divides by
// zero.
LayoutOptions repaired(LayoutOptions o) {
    const LayoutOptions d = DefaultOptions();
    if (o.playResX < 1 || o.playResY < 1) {
        // Width and height are replaced as a pair; mixing one given value with one default would
        // distort the aspect ratio.
        o.playResX = d.playResX;
        o.playResY = d.playResY;
    }
    if (o.fontSize < 1) o.fontSize = d.fontSize;
    // Written as a negation so that NaN, for which each comparison is false, is replaced as well.
    if (!(o.scrollDuration > 0)) o.scrollDuration = d.scrollDuration;
    if (!(o.fixedDuration > 0)) o.fixedDuration = d.fixedDuration;
    if (o.opacity < 1 || o.opacity > 100) o.opacity = d.opacity;
    if (!(o.area > 0 && o.area <= 1)) o.area = d.area;
    return o;
}

double safeTime(double t) {
    // Has to come before the clamp, which would pass NaN through. A NaN time would also break the
    // ordering that the sort in BuildASS needs.
    if (std::isnan(t)) return 0;
    return std::clamp(t, -kMaxTime, kMaxTime);
}

// Writes the low 8 bits as two uppercase digits, so 10 becomes "0A".
void appendHex2(std::string& out, unsigned v) {
    static const char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[(v >> 4) & 15]);
    out.push_back(kDigits[v & 15]);
}

std::optional<uint32_t> parseUnsigned(std::string_view s, int base) {
    if (s.empty()) return std::nullopt;
    uint32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // from_chars stops at the first character it can't use and reports success for what came
    // before, so the end pointer is checked too: "12x" is refused. Values beyond 32 bits fail
    // through the error code.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Estimated width in script pixels: CJK and wider count a full font size,
// everything else a little over half.
double textWidth(std::string_view text, int fontSize) {
    double w = 0;
    for (std::size_t i = 0; i < text.size();) {
        CodePoint cp = codePointAt(text, i);
        // Steps by whole code points; the loop ends only if codePointAt gives a length of at least
        // 1.
        i += cp.length;
        // At font size 22, two Latin letters and one CJK character give 12.1 + 12.1 + 22 = 46.2.
        w += cp.value >= 0x2E80 ? fontSize : 0.55 * fontSize;
    }
    return w;
}

}  // namespace

LayoutOptions DefaultOptions() { return LayoutOptions{}; }

// ---- helpers ---------------------------------------------------------------

std::string assTime(double seconds) {
    // The negated test sends NaN to 0 along with negative times.
    if (!(seconds > 0)) seconds = 0;
    seconds = std::min(seconds, kMaxTime);
    auto whole = static_cast<int64_t>(seconds);
    int64_t h = whole / 3600;
    int64_t m = (whole % 3600) / 60;
    // For 3661.5, h is 1, m is 1 and 1.5 is left here; padded below, that gives "1:01:01.50".
    double s = seconds - static_cast<double>(h * 3600) - static_cast<double>(m * 60);
    char buf[64];
    // to_chars ignores the locale, so the decimal sign is a point even where the system uses a
    // comma.
    auto r = std::to_chars(buf, buf + sizeof buf, s, std::chars_format::fixed, 2);
    std::string sec(buf, r.ptr);
    if (sec.size() < 5) sec.insert(0, 5 - sec.size(), '0');
    std::string out = std::to_string(h) + ":";
    if (m < 10) out += '0';
    out += std::to_string(m);
    out += ':';
    out += sec;
    return out;
}

std::string escapeASS(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    // Going byte by byte is fine for UTF-8, because the bytes of a multi-byte character are all
    // 0x80 or above and can't match the ASCII cases.
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '{':
                // A brace would open an override block and let comment text act as tags, so both
                // braces become their full-width forms.
                out += "\xEF\xBD\x9B";  // U+FF5B
                break;
            case '}':
                out += "\xEF\xBD\x9D";  // U+FF5D
                break;
            // Dropped so that "\r\n" gives one space, not two. An event has to stay on one line of
            // the script.
            case '\r':
                break;
            case '\n':
                out += ' ';
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string assColor(std::string_view color) {
    if (!color.empty() && color[0] == '#') color.remove_prefix(1);
    std::string_view s = trimSpace(color);
    if (s.empty()) return {};
    std::optional<uint32_t> v;
    // The length decides the notation: six characters are hex, three are short hex, any other
    // length is decimal. "16711680" is read as decimal and means FF0000.
    if (s.size() == 6) {
        v = parseUnsigned(s, 16);
    } else if (s.size() == 3) {
        const char doubled[6] = {s[0], s[0], s[1], s[1], s[2], s[2]};
        v = parseUnsigned(std::string_view(doubled, 6), 16);
    } else {
        v = parseUnsigned(s, 10);
    }
    if (!v) return {};
    unsigned r = (*v >> 16) & 255, g = (*v >> 8) & 255, b = *v & 255;
    // White is already the style's colour, so no tag is needed. Text that can't be parsed also
    // returns empty and falls back to that white.
    if (r == 255 && g == 255 && b == 255) return {};
    std::string out = "\\c&H";
    // ASS writes blue first: "#F80" is doubled to FF8800 and comes out as \c&H0088FF&.
    appendHex2(out, b);
    appendHex2(out, g);
    appendHex2(out, r);
    out += '&';
    return out;
}

// ---- layout and script -----------------------------------------------------

std::string BuildASS(const std::vector<Item>& items, LayoutOptions options) {
    const LayoutOptions o = repaired(options);

    // Holds indices, so the items are neither copied nor reordered for the caller.
    std::vector<std::size_t> order;
    order.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!isBlank(items[i].text)) order.push_back(i);
    }
    // The lane search assumes ascending times, since a lane stores only its latest comment. A
    // stable sort keeps the input order for equal times, so the same input gives the same script.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return safeTime(items[a].time) < safeTime(items[b].time);
    });

    // Alpha in ASS runs the other way from opacity, with 0 as solid. An opacity of 80 gives 255 -
    // 204 = 51, written as 33.
    const int alpha = 255 - static_cast<int>(std::lround(2.55 * o.opacity));
    const int64_t lineHeight = static_cast<int64_t>(1.25 * o.fontSize);
    // With a height of 1080, an area of 0.5 and a line height of 27, this gives 540 / 27 = 20
    // lanes.
    int64_t lanes = static_cast<int64_t>(static_cast<double>(o.playResY) * o.area /
                                         static_cast<double>(lineHeight));
    // A comment only ever takes the first free lane or one already used, so
    // no more lanes than comments can be reached; the bound keeps a huge
    // resolution from allocating for nothing.
    lanes = std::clamp<int64_t>(lanes, 1, std::max<std::size_t>(order.size(), 1));

    std::vector<double> scrollEntry(lanes, 0), scrollHeadOut(lanes, 0);
    // Top and bottom comments keep separate books, so neither kind takes lanes from the other or
    // from the scrolling ones.
    std::vector<double> topFree(lanes, 0), bottomFree(lanes, 0);

    std::string out;
    out.reserve(512 + 120 * order.size());
    auto line = [&out](std::string_view s) {
        out += s;
        out += '\n';
    };
    line("[Script Info]");
    line("ScriptType: v4.00+");
    line("PlayResX: " + std::to_string(o.playResX));
    line("PlayResY: " + std::to_string(o.playResY));
    line("WrapStyle: 2");
    line("ScaledBorderAndShadow: yes");
    line("");
    line("[V4+ Styles]");
    line(
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
        "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
        "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding");
    {
        std::string style = "Style: DM,sans-serif," + std::to_string(o.fontSize);
        // Primary, secondary, outline and back colour, in the order of the Format line. All four
        // get the same alpha, so the outline fades along with the text.
        for (const char* rest : {"FFFFFF", "FFFFFF", "000000", "000000"}) {
            style += ",&H";
            appendHex2(style, static_cast<unsigned>(alpha));
            style += rest;
        }
        style += ",0,0,0,0,100,100,0,0,1,1.5,0,7,0,0,0,1";
        line(style);
    }
    line("");
    line("[Events]");
    line("Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");

    const double resX = static_cast<double>(o.playResX);
    for (std::size_t index : order) {
        const Item& it = items[index];
        const double t = safeTime(it.time);
        const double w = textWidth(it.text, o.fontSize);
        // Finishes the override block that both Dialogue lines open: optional colour tag, closing
        // brace, then the text. The brace has to stay outside escapeASS, which would replace it.
        const std::string tail = assColor(it.color) + "}" + escapeASS(it.text);

        // Modes other than 1 and 2, unknown ones included, scroll.
        if (it.mode != 1 && it.mode != 2) {
            // Each comment crosses in the same time, so wider ones move faster. With a width of
            // 480, a screen of 1920 and 10 seconds, v is 240 and the tail has entered 2 seconds
            // after t.
            const double v = (w + resX) / o.scrollDuration;
            const double tailIn = t + w / v;
            const double headOut = t + resX / v;
            int64_t lane = -1;
            for (int64_t k = 0; k < lanes; ++k) {
                if (scrollEntry[k] <= t && scrollHeadOut[k] <= headOut) {
                    lane = k;
                    break;
                }
            }
            if (lane < 0) {
                lane =
                    std::min_element(scrollEntry.begin(), scrollEntry.end()) - scrollEntry.begin();
                // The comment is not postponed: it still starts at its own time, and the limit
                // only decides between reusing the lane early and dropping the comment.
                if (scrollEntry[lane] > t + kMaxLaneWait) continue;
            }
            scrollEntry[lane] = tailIn;
            scrollHeadOut[lane] = headOut;
            // \an5 anchors the text at its centre, so y is the middle of the lane plus a 4 pixel
            // margin: lane 2 at line height 27 gives 54 + 13 + 4 = 71.
            const int64_t y = lineHeight * lane + lineHeight / 2 + 4;
            // Moving the centre from half a width beyond the right edge to half a width beyond the
            // left one hides the whole text at both ends.
            const int64_t h = static_cast<int64_t>(w / 2);
            line("Dialogue: 0," + assTime(t) + "," + assTime(t + o.scrollDuration) +
                 ",DM,,0,0,0,,{\\an5\\move(" + std::to_string(o.playResX + h) + "," +
                 std::to_string(y) + "," + std::to_string(-h) + "," + std::to_string(y) + ")" +
                 tail);
            continue;
        }

        const bool top = it.mode == 1;
        // A reference, so that booking the lane below changes the array itself.
        std::vector<double>& free = top ? topFree : bottomFree;
        int64_t lane = -1;
        for (int64_t k = 0; k < lanes; ++k) {
            if (free[k] <= t) {
                lane = k;
                break;
            }
        }
        // Fixed comments get no grace period: with each lane taken, the comment is dropped.
        if (lane < 0) continue;
        // The lane is free again at the exact end time, so a comment starting at that moment can
        // take it.
        free[lane] = t + o.fixedDuration;
        const int64_t y = top ? lineHeight * lane + 4 : o.playResY - lineHeight * (lane + 1) - 4;
        // Layer 1 draws fixed comments above the scrolling ones on layer 0.
        line("Dialogue: 1," + assTime(t) + "," + assTime(t + o.fixedDuration) +
             ",DM,,0,0,0,,{\\an" + (top ? "8" : "2") + "\\pos(" + std::to_string(o.playResX / 2) +
             "," + std::to_string(y) + ")" + tail);
    }
    return out;
}

}  // namespace qv::danmaku
