// Updater.exe started with a request on its standard input, as the launcher
// does: what it writes back, and that it leaves its folder as it found it.
#include "internal/winupdate/protocol.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "internal/winupdate/records.h"
#include "internal/winutil/handles.h"
#include "tests/support/test_env.h"

namespace qv::winupdate {
namespace {

namespace fs = std::filesystem;
using winutil::Handle;

// Each test starts a private copy of Updater.exe from a temporary folder. The updater makes its
// work folder beside its own exe, so anything left behind shows up in expectFolderClean. run()
// makes this test process the updater's real parent, and request() names the same process, so an
// unaltered request gets past the parent check and each test changes only the condition it is
// about.
class UpdaterProtocol : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(testenv::pathOf(QV_UPDATER_EXE), dir_.path() / "Updater.exe");
    }

    // Runs the updater to its end with input on its standard input; returns
    // what it wrote on its standard output.
    std::string run(const std::string& input) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE r1, w1, r2, w2;
        CreatePipe(&r1, &w1, &inherit, 0);
        CreatePipe(&r2, &w2, &inherit, 0);
        Handle inRead(r1), inWrite(w1), outRead(r2), outWrite(w2);
        // The child must not inherit our ends: holding a write end of its own input pipe, it would
        // never see that input end.
        SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = inRead.get();
        si.hStdOutput = outWrite.get();
        si.hStdError = nullptr;  // libgcrypt notes there under Wine
        const std::wstring exe = (dir_.path() / "Updater.exe").wstring();
        std::wstring cmd = L"\"" + exe + L"\"";
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   dir_.path().wstring().c_str(), &si, &pi));
        Handle process(pi.hProcess), thread(pi.hThread);
        // Our copies of the child's ends go now; with outWrite still open here, the read loop
        // below would wait forever after the updater has exited.
        inRead.reset();
        outWrite.reset();
        DWORD wrote = 0;
        // Writing everything before reading cannot deadlock, because the updater reads its request
        // before it writes. The result goes unchecked, as the updater may stop reading early.
        WriteFile(inWrite.get(), input.data(), static_cast<DWORD>(input.size()), &wrote, nullptr);
        inWrite.reset();
        std::string out;
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(outRead.get(), buf, sizeof buf, &got, nullptr) && got > 0)
            out.append(buf, got);
        WaitForSingleObject(process.get(), INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(process.get(), &code);
        // Refusals exit with 0 too; only the output tells them apart.
        EXPECT_EQ(code, 0u);
        return out;
    }

    Request request() const {
        Request r;
        r.parent = static_cast<int64_t>(GetCurrentProcessId());
        r.current = "1.0.6";
        r.version = "1.0.7";
        r.url = "http://127.0.0.1:1/pkg.zip";
        r.sha256 = std::string(64, 'a');
        // 88 base64 characters, which decode to 64 bytes: well formed, so the request is refused
        // for its signature and not its shape.
        r.signature = std::string(86, 'A') + "==";
        return r;
    }

    // Nothing but Updater.exe is left in the folder.
    void expectFolderClean() {
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            EXPECT_EQ(e.path().filename(), "Updater.exe") << testenv::utf8Of(e.path());
        }
    }

    testenv::TempDir dir_;
};

TEST_F(UpdaterProtocol, OnlyItsParentGetsAnAnswer) {
    Request other = request();
    other.parent = 4;  // some other process
    Request none = request();
    none.parent = 0;
    Request wrapped = request();
    // Parent 1234 becomes 4294968530, which a cast to DWORD would turn back into 1234; the
    // comparison has to be made in 64 bits.
    wrapped.parent += int64_t(1) << 32;  // the same low 32 bits
    const std::string big = encodeRequest(request());
    struct Case {
        const char* name;
        std::string input;
    } cases[] = {
        {"another process", encodeRequest(other)},
        {"no parent", encodeRequest(none)},
        {"the parent's id plus 2^32", encodeRequest(wrapped)},
        {"not a request", "this is not JSON"},
        {"over 64 KiB",
         big.substr(0, big.size() - 1) + ",\"pad\":\"" + std::string(65536, 'x') + "\"}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.input), "") << c.name;
        expectFolderClean();
    }
}

// The work folder already exists when the signature is refused, so the folder check also covers
// its removal.
TEST_F(UpdaterProtocol, RefusalsBeforeReadyComeAsOneErrorLine) {
    EXPECT_EQ(run(encodeRequest(request())),
              "{\"stage\":\"error\",\"error\":\"更新包签名无效，已停止更新\"}\n");
    expectFolderClean();
}

TEST_F(UpdaterProtocol, ASecondUpdateIsRefusedWhileOneRuns) {
    // The updater looks at whether the mutex exists, not who owns it, so an open handle is enough;
    // it must outlive run().
    Handle held(CreateMutexW(nullptr, FALSE, kMutexName));
    ASSERT_TRUE(held);
    EXPECT_EQ(run(encodeRequest(request())),
              "{\"stage\":\"error\",\"error\":\"已有更新正在进行，请稍后重试\"}\n");
    expectFolderClean();
}

}  // namespace
}  // namespace qv::winupdate
