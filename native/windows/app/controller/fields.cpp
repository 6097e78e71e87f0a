#include "native/windows/app/controller/fields.h"

#include "native/windows/app/canvas/text_fields.h"

namespace qv::controller {

std::string fieldText(std::string_view name) { return canvas::fieldText(name); }

void setFieldText(const std::string& name, const std::string& text) {
    canvas::setFieldText(name, text);
}

void focusField(std::string_view name) { canvas::focusField(name); }

}  // namespace qv::controller
