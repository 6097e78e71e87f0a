// libFuzzer entry for the JSON reader (scripts/fuzz.sh builds and runs it).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "native/windows/app/shell/base/tests/fuzz/json_input_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem =
        qv::fuzz::checkJsonInput(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
