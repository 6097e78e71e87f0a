// The named edit fields as the controller sees them: text by name, in UTF-8.
// One place, so the controller never depends on how the fields are kept.
#pragma once

#include <string>
#include <string_view>

namespace qv::controller {

std::string fieldText(std::string_view name);
void setFieldText(const std::string& name, const std::string& text);
void focusField(std::string_view name);

}  // namespace qv::controller
