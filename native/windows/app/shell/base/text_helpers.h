// Free functions that turn service data into display text and back.
//
//   trimCopy, firstNonBlank          white space is the six ASCII bytes only
//   windowTextUtf8                   (Windows only, text_helpers_win.cpp)
//   LocalClock                       local time zone and clock, replaceable in tests
//   formatDate, formatDateTime, isFutureTime
//   formatDuration, formatCount, formatMoney (amounts through money.h)
//   htmlToText
//   GradientStop, parseGradient      colour stops of a bullet-comment colour text
//
// Texts are UTF-8 byte strings unless UTF-16 is said. Numbers are formatted
// with to_chars, so the text is the same on every C library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

std::string trimCopy(std::string_view text);

// The first text whose trimmed form is not empty, returned untrimmed.
std::string firstNonBlank(std::initializer_list<std::string_view> texts);

#ifdef _WIN32
// The window's text as UTF-8; empty for no window (an HWND).
std::string windowTextUtf8(void* window);
#endif

class LocalClock {
  public:
    virtual ~LocalClock() = default;
    // Seconds since 1970-01-01 UTC.
    virtual int64_t nowUnix() const = 0;
    // Local calendar time of a Unix time; false when it cannot be converted.
    virtual bool toLocal(int64_t unixSeconds, std::tm& out) const = 0;
};

// The machine's clock and time zone.
const LocalClock& systemLocalClock();

std::string formatDate(std::string_view text, const LocalClock& clock = systemLocalClock());
std::string formatDateTime(std::string_view text, const LocalClock& clock = systemLocalClock());
// Whether the time a text names (Unix time, or year-month-day [time]) is later
// than now. Zone suffixes ("Z", "+08:00") are ignored: times read as local.
bool isFutureTime(std::string_view text, const LocalClock& clock = systemLocalClock());

std::string formatDuration(double seconds);
std::string formatCount(int32_t count);
std::string formatMoney(double amount);

std::string htmlToText(std::string_view html);

struct GradientStop {
    uint32_t colour = 0xFFFFFFFF;  // 0xRRGGBBAA
    float position = 0;            // 0 to 1
};

// 1 to 16 stops.
std::vector<GradientStop> parseGradient(std::string_view text);

// The letter an avatar without a picture shows: the first character of name
// (an ASCII letter in upper case), its bytes as they stand when they are not
// valid UTF-8 (a cut sequence as far as it goes, a stray byte alone); "U" for
// an empty name.
std::string initialOf(std::string_view name);

}  // namespace qv
