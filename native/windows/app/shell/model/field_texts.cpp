#include "native/windows/app/shell/model/field_texts.h"

#include <algorithm>

#include "native/windows/app/shell/model/model_objects.h"

namespace qv {

void FieldTexts::clearAllBut(std::span<const std::string_view> kept) {
    // names() returns a copy, so the setText calls cannot disturb the loop.
    for (const std::string& name : names()) {
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) setText(name, "");
    }
}

FieldTexts& fieldTexts() {
    ModelObjects& o = modelObjects();
    return o.fieldTexts ? *o.fieldTexts : o.standIn;
}

void setFieldTexts(FieldTexts* texts) { modelObjects().fieldTexts = texts; }

}  // namespace qv
