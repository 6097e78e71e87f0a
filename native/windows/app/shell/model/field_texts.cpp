#include "native/windows/app/shell/model/field_texts.h"

#include "native/windows/app/shell/model/model_objects.h"

namespace qv {

FieldTexts& fieldTexts() {
    ModelObjects& o = modelObjects();
    return o.fieldTexts ? *o.fieldTexts : o.standIn;
}

void setFieldTexts(FieldTexts* texts) { modelObjects().fieldTexts = texts; }

}  // namespace qv
