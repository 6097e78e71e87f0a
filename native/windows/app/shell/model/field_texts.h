// The texts of the main window's named edit fields (field_names.h) as the
// state's own operations read and write them (the login dialog empties and
// fills its fields, the validation reads them, a change of account empties
// the forms). The page framework's field registry is
// the real one and installs itself at start-up; until then, and in tests, a
// plain map stands in.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class FieldTexts {
  public:
    virtual ~FieldTexts() = default;
    // UTF-8; empty for a field that does not exist.
    virtual std::string text(std::string_view name) = 0;
    virtual void setText(const std::string& name, const std::string& utf8) = 0;
    // Gives the keyboard focus to the visible field of that name, its text selected.
    virtual void focus(std::string_view name) = 0;
    // The names of the fields that exist.
    virtual std::vector<std::string> names() = 0;

    // Empties the text of every field but those named in kept.
    void clearAllBut(std::span<const std::string_view> kept);
};

FieldTexts& fieldTexts();
// Installing nullptr restores the stand-in map.
void setFieldTexts(FieldTexts* texts);

}  // namespace qv
