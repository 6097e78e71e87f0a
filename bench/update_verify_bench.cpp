// The updater's package check (SHA-256 over the whole file, as unpack does
// it) against `sha256sum` on the same 256 MiB file, in the same run; the
// ratio of the two is printed at the end (goal: within 1.2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "internal/winupdate/file_system.h"
#include "internal/winupdate/unpack.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 256 times 2^20 is 268435456 bytes, a whole number of the 1 MiB blocks written below, so the file
// ends at exactly this size.
constexpr uint64_t kSize = 256ull << 20;

// The static local is filled on the first call only, so both benchmarks hash the same bytes. The
// fixed seed makes those bytes equal from run to run.
const fs::path& package() {
    static const fs::path p = [] {
        fs::path path = fs::temp_directory_path() / "qv-bench-package.zip";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::mt19937_64 rng(7);
        std::string block(1 << 20, '\0');
        for (uint64_t done = 0; done < kSize; done += block.size()) {
            for (size_t i = 0; i < block.size(); i += 8) {
                const uint64_t r = rng();
                // Eight random bytes at a time; the block length is a multiple of 8, so the last
                // copy ends exactly at its end.
                std::memcpy(&block[i], &r, 8);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        return path;
    }();
    return p;
}

// Mean seconds per iteration, handed to main. A side that failed or was filtered out stays at 0,
// and no ratio is printed.
double ourSeconds = 0, peerSeconds = 0;

void BM_UpdaterHash256MiB(benchmark::State& state) {
    // Fetched before the loop so that writing the file is not timed.
    const fs::path& p = package();
    double total = 0;
    for (auto _ : state) {
        // Opening the file is timed too, as the peer's time includes its own opening and the start
        // of its process.
        const auto start = Clock::now();
        std::string err;
        auto file = qv::winupdate::systemFileSystem().openRead(p, err);
        std::string digest;
        uint64_t size = 0;
        if (!file || !qv::winupdate::hashPackage(*file, qv::winupdate::kSizeLimit, digest, size)) {
            state.SkipWithError("hash failed");
            return;
        }
        benchmark::DoNotOptimize(digest);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the mean, so the last one counts.
    ourSeconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_UpdaterHash256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Sha256sum256MiB(benchmark::State& state) {
    // The quotes keep a path with blanks together as one shell argument.
    const std::string cmd = "sha256sum '" + package().string() + "' >/dev/null";
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("sha256sum failed");
            return;
        }
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    peerSeconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Sha256sum256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ourSeconds > 0 && peerSeconds > 0) {
        std::printf(
            "updater hash / sha256sum on the same 256 MiB file: %.2fx (goal: within 1.2x)\n",
            ourSeconds / peerSeconds);
    }
    std::error_code ec;
    // With an error code given, a failed removal does not throw.
    fs::remove(package(), ec);
    return 0;
}
