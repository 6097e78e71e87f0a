#include "native/windows/app/controller/fields.h"

#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv::controller {

namespace {

bool isPasswordField(std::string_view name) {
    return name == fields::kLoginPass || name == fields::kLoginConfirm || name.starts_with("pw_");
}

}  // namespace

std::string fieldText(std::string_view name) { return canvas::fieldText(name); }

void setFieldText(const std::string& name, const std::string& text) {
    // A dialog filled before its first paint (the profile dialog) has no
    // controls yet: make the field now, hidden until the paint places it.
    if (!text.empty() && !canvas::findField(name))
        canvas::createTextField(name, isPasswordField(name));
    canvas::setFieldText(name, text);
}

void focusField(std::string_view name) { canvas::focusField(name); }

}  // namespace qv::controller
