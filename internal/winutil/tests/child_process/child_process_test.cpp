// Children started through startChild get their own pipe ends and nothing
// else, and a CreateProcess elsewhere that inherits handles never takes the
// pipes of a child started here: the end of its output still arrives when it
// exits while the other child lives on.
#include <gtest/gtest.h>

#include <string>

#include "internal/winutil/child_process_win.h"

namespace qv::winutil {
namespace {

std::wstring probePath() {
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring p(self, n);
    return p.substr(0, p.find_last_of(L"\\/")) + L"\\qv_child_probe.exe";
}

ChildStart probe(const std::wstring& args) {
    ChildStart s;
    s.application = probePath();
    s.commandLine = L"\"" + s.application + L"\" " + args;
    s.flags = CREATE_NO_WINDOW;
    return s;
}

// Whether a pipe's every write end is closed, without blocking: a pipe
// whose writer still lives somewhere peeks fine with nothing in it. (Under
// Wine only a writer closed in this process shows at once; the end of a
// child's writer shows at the next read, so use readToEnd for those.)
bool writersGone(HANDLE read) {
    DWORD avail = 0;
    if (PeekNamedPipe(read, nullptr, 0, nullptr, &avail, nullptr)) return false;
    return GetLastError() == ERROR_BROKEN_PIPE;
}

// Reads until the end of the stream, which comes once every write end is
// closed: a write end left in some other process would keep this waiting.
std::string readToEnd(HANDLE read) {
    std::string out;
    char buf[256];
    DWORD got = 0;
    while (ReadFile(read, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    return out;
}

bool stillRunning(const Handle& process) {
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

DWORD exitCodeAfterExit(const Child& c) {
    WaitForSingleObject(c.process.get(), INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(c.process.get(), &code);
    return code;
}

// A child started the old way: CreateProcess inheriting every inheritable
// handle, its standard input a pipe the test holds, so it lives until the
// test closes that pipe.
struct OtherChild {
    Handle stdinWrite;
    Handle process;

    void start() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE r = nullptr, w = nullptr;
        ASSERT_TRUE(CreatePipe(&r, &w, &inherit, 0));
        Handle stdinRead(r);
        stdinWrite.reset(w);
        SetHandleInformation(w, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = r;
        PROCESS_INFORMATION pi{};
        std::wstring app = probePath();
        std::wstring cmd = L"\"" + app + L"\" echo";
        ASSERT_TRUE(CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
        process.reset(pi.hProcess);
        Handle thread(pi.hThread);
    }
    void end() {
        stdinWrite.reset();
        WaitForSingleObject(process.get(), INFINITE);
    }
};

TEST(ChildProcess, TheChildTalksThroughItsPipes) {
    Pipe in, out;
    ASSERT_EQ(makePipe(in), 0u);
    ASSERT_EQ(makePipe(out), 0u);
    Handle nul = openNulForWriting();
    ChildStart s = probe(L"echo");
    s.stdInput = in.read.get();
    s.stdOutput = out.write.get();
    s.stdError = nul.get();
    Child c;
    ASSERT_EQ(startChild(s, c), 0u);
    in.read.reset();
    out.write.reset();

    const std::string text = "{\"Parent\":1}";
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(in.write.get(), text.data(), DWORD(text.size()), &wrote, nullptr));
    in.write.reset();
    EXPECT_EQ(readToEnd(out.read.get()), text);
    EXPECT_EQ(exitCodeAfterExit(c), 0u);
}

TEST(ChildProcess, AnotherChildInheritingHandlesDoesNotTakeThePipes) {
    Pipe in, out;
    ASSERT_EQ(makePipe(in), 0u);
    ASSERT_EQ(makePipe(out), 0u);
    // One child started while the pipes exist and before ours starts ...
    OtherChild before;
    before.start();

    ChildStart s = probe(L"print ready");
    s.stdInput = in.read.get();
    s.stdOutput = out.write.get();
    Child c;
    ASSERT_EQ(startChild(s, c), 0u);
    in.read.reset();
    out.write.reset();
    // ... and one while only our ends of them are left.
    OtherChild after;
    after.start();
    in.write.reset();

    // The end of the output arrives while the other children live on.
    EXPECT_EQ(readToEnd(out.read.get()), "ready");
    EXPECT_TRUE(stillRunning(before.process));
    EXPECT_TRUE(stillRunning(after.process));
    EXPECT_EQ(exitCodeAfterExit(c), 0u);
    before.end();
    after.end();
}

TEST(ChildProcess, OnlyTheListedHandlesAreInherited) {
    // An inheritable pipe that belongs to somebody else in the program.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    ASSERT_TRUE(CreatePipe(&r, &w, &inherit, 0));
    Handle foreignRead(r), foreignWrite(w);

    Pipe in;
    ASSERT_EQ(makePipe(in), 0u);
    ChildStart s = probe(L"echo");  // lives until its input ends
    s.stdInput = in.read.get();
    Child c;
    ASSERT_EQ(startChild(s, c), 0u);
    in.read.reset();

    foreignWrite.reset();
    EXPECT_TRUE(writersGone(foreignRead.get())) << "the child took a handle it was not given";
    in.write.reset();
    EXPECT_EQ(exitCodeAfterExit(c), 0u);
}

TEST(ChildProcess, AMissingProgramIsAnError) {
    ChildStart s = probe(L"echo");
    s.application = s.application.substr(0, s.application.find_last_of(L"\\/")) + L"\\no-such.exe";
    s.commandLine = L"\"" + s.application + L"\"";
    s.breakawayFromJob = true;
    Child c;
    EXPECT_NE(startChild(s, c), 0u);
    EXPECT_FALSE(c.process);
}

}  // namespace
}  // namespace qv::winutil
