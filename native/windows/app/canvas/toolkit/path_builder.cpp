#include "native/windows/app/canvas/toolkit/path_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qv::canvas {

Color whiteWithAlpha(double fraction) {
    double a = std::round(fraction * 255.0);
    a = std::clamp(a, 0.0, 255.0);
    return (static_cast<uint32_t>(a) << 24) | 0x00ffffffu;
}

void PathBuilder::arcs(const Rect& r, float d) {
    sink_.addArc(r.x, r.y, d, 180, 90);
    sink_.addArc(r.x + r.width - d, r.y, d, 270, 90);
    sink_.addArc(r.x + r.width - d, r.y + r.height - d, d, 0, 90);
    sink_.addArc(r.x, r.y + r.height - d, d, 90, 90);
    sink_.closeFigure();
}

void PathBuilder::addRoundRect(const Rect& r, float radius) {
    if (radius < 1 || r.width < 2 || r.height < 2) {
        sink_.addRectangle(r);
        return;
    }
    arcs(r, std::min({r.width, r.height, 2 * radius}));
}

void PathBuilder::addRoundRectClamped(const Rect& in, float radius) {
    Rect r = in;
    r.width = std::max(0.0f, r.width);
    r.height = std::max(0.0f, r.height);
    if (radius < 0.5f || r.width < 1 || r.height < 1) {
        sink_.addRectangle(r);
        return;
    }
    arcs(r, std::min({r.width, r.height, 2 * radius}));
}

namespace {

class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}

    void skipSeparators() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == ',')) ++pos_;
    }
    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return s_[pos_]; }
    void advance() { ++pos_; }
    size_t pos() const { return pos_; }

    bool number(float& out) {
        skipSeparators();
        if (atEnd()) return false;
        char c = s_[pos_];
        if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
        // strtod needs a terminated copy; numbers are short.
        size_t end = pos_;
        while (end < s_.size() && end - pos_ < 64 &&
               (std::string_view("0123456789+-.eE").find(s_[end]) != std::string_view::npos)) {
            ++end;
        }
        std::string text(s_.substr(pos_, end - pos_));
        char* stop = nullptr;
        double v = std::strtod(text.c_str(), &stop);
        size_t used = static_cast<size_t>(stop - text.c_str());
        if (used == 0) return false;
        pos_ += used;
        out = static_cast<float>(v);
        return true;
    }

  private:
    std::string_view s_;
    size_t pos_ = 0;
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void PathBuilder::addSvgPath(std::string_view data, float scale, float dx, float dy) {
    Reader rd(data);
    char cmd = 'M';
    float cx = 0, cy = 0;
    auto X = [&](float v) { return v * scale + dx; };
    auto Y = [&](float v) { return v * scale + dy; };
    while (true) {
        rd.skipSeparators();
        if (rd.atEnd()) return;
        size_t before = rd.pos();
        if (isLetter(rd.peek())) {
            cmd = rd.peek();
            rd.advance();
        }
        float a[6];
        switch (cmd) {
            case 'M':
                if (!rd.number(a[0]) || !rd.number(a[1])) return;
                sink_.startFigure();
                cx = a[0];
                cy = a[1];
                cmd = 'L';
                break;
            case 'L':
                if (!rd.number(a[0]) || !rd.number(a[1])) return;
                sink_.addLine(X(cx), Y(cy), X(a[0]), Y(a[1]));
                cx = a[0];
                cy = a[1];
                break;
            case 'H':
                if (!rd.number(a[0])) return;
                sink_.addLine(X(cx), Y(cy), X(a[0]), Y(cy));
                cx = a[0];
                break;
            case 'V':
                if (!rd.number(a[0])) return;
                sink_.addLine(X(cx), Y(cy), X(cx), Y(a[0]));
                cy = a[0];
                break;
            case 'C':
                for (float& v : a) {
                    if (!rd.number(v)) return;
                }
                sink_.addBezier(X(cx), Y(cy), X(a[0]), Y(a[1]), X(a[2]), Y(a[3]), X(a[4]), Y(a[5]));
                cx = a[4];
                cy = a[5];
                break;
            case 'Z':
                sink_.closeFigure();
                break;
            default:
                return;
        }
        // A step that consumed nothing (a stray character after Z) would
        // repeat forever: such data ends the reading like any other fault.
        if (rd.pos() == before) return;
    }
}

}  // namespace qv::canvas
