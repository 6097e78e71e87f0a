// Result buffers of the exported functions and their release.
#include <cstdlib>
#include <cstring>

#include "native/core/engine.h"
#include "native/core/qv_core.h"

namespace qv::core {

const char* const kGenericReply = "{\"ok\":false,\"message\":\"序列化失败\"}";

char* coreString(std::string_view text) {
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (p == nullptr) return nullptr;
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

}  // namespace qv::core

extern "C" void qv_free(void* p) { std::free(p); }
