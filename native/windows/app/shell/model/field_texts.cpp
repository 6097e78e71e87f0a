#include "native/windows/app/shell/model/field_texts.h"

#include <map>

namespace qv {

namespace {

class MapFieldTexts final : public FieldTexts {
  public:
    std::string text(std::string_view name) override {
        auto it = texts_.find(std::string(name));
        return it == texts_.end() ? std::string() : it->second;
    }
    void setText(const std::string& name, const std::string& utf8) override { texts_[name] = utf8; }
    void focus(std::string_view) override {}

  private:
    std::map<std::string, std::string> texts_;
};

FieldTexts* installed = nullptr;

}  // namespace

FieldTexts& fieldTexts() {
    static MapFieldTexts standIn;
    return installed ? *installed : standIn;
}

void setFieldTexts(FieldTexts* texts) { installed = texts; }

}  // namespace qv
