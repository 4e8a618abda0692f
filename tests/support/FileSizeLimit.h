#pragma once

// A disk that fills up part way through a write, for tests of what a failed
// save leaves behind: the body runs in a child process in which no file may
// grow past a given size. A write past it fails with EFBIG, as on a full disk
// (the signal that would end the process instead is ignored there), and the
// test's own process keeps writing its logs and results as usual.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

// The code that `body` answered in a child process whose files may hold at
// most `bytes` bytes; -1 when the child could not be started or did not end
// normally.
inline int inChildWithFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(100);
        // No destructors or exit handlers: they belong to the parent.
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
