// What the ZIP fuzzer and its corpus replay do with one input: open it as a
// package, look at every entry and extract each into nothing, with a limit.
#pragma once

#include <cstring>
#include <string_view>

#include "internal/winupdate/zip_reader.h"

namespace qv::winupdate::fuzzing {

class MemoryFile final : public ReadFile {
  public:
    explicit MemoryFile(std::string_view data) : data_(data) {}
    bool readAt(uint64_t offset, void* buf, size_t n, size_t& got) override {
        got = offset >= data_.size() ? 0 : std::min<uint64_t>(n, data_.size() - offset);
        if (got > 0) std::memcpy(buf, data_.data() + offset, got);
        return true;
    }

  private:
    std::string_view data_;
};

inline void readPackage(std::string_view data) {
    MemoryFile file(data);
    std::string err;
    auto zip = ZipArchive::open(file, data.size(), err);
    if (!zip) return;
    for (const ZipEntry& e : zip->entries()) {
        (void)e.kind();
        uint64_t written = 0;
        zip->extract(
            e, 1 << 20, [](const char*, size_t) { return true; }, written);
        if (written > (1u << 20)) __builtin_trap();
    }
}

}  // namespace qv::winupdate::fuzzing
