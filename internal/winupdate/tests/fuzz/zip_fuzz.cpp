// libFuzzer entry: hostile archives must never crash the reader or make it
// write past its limit.
#include <cstddef>
#include <cstdint>

#include "internal/winupdate/tests/fuzz/zip_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::winupdate::fuzzing::readPackage(
        std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
