#include "platform/os/Debugger.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

TEST(Debugger, BreakWithoutDebuggerDoesNothing) {
    if (Debugger::isPresent())
        GTEST_SKIP() << "running under a debugger";
    Debugger::breakInto();
    SUCCEED();
}

// A child traced by this test process sees its tracer, stops in it when it
// breaks, and survives a tracer that passes the trap on.
TEST(Debugger, TracedChildSeesItsTracerAndStopsThere) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(10);
        if (!Debugger::isPresent())
            _exit(11);
        Debugger::breakInto();
        _exit(0);
    }

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    EXPECT_EQ(WSTOPSIG(status), SIGTRAP);
    // Pass the signal on, as strace would.
    ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(SIGTRAP)));
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Debugger, OutputGoesToStandardError) {
    ::testing::internal::CaptureStderr();
    Debugger::output("one line\n");
    Debugger::output(nullptr);
    Debugger::output("a\0b", 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("one line\na\0b", 12));
}
