#include "platform/os/Debugger.h"

#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool Debugger::isPresent() {
    // The kernel names our tracer's pid here; 0 means nobody is tracing us.
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;

    bool present = false;
    char line[256];
    static const char key[] = "TracerPid:";
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, key, sizeof key - 1) == 0) {
            present = std::strtol(line + sizeof key - 1, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return present;
}

void Debugger::breakInto() {
    // A traced process still reports an ignored SIGTRAP to its tracer, so the
    // debugger stops here; but if the tracer passes the signal on (strace, or
    // a debugger told to pass it), ignoring it keeps the default action of
    // SIGTRAP -- a core dump -- from ending the game.
    struct sigaction ignore = {};
    struct sigaction previous = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGTRAP, &ignore, &previous) != 0)
        return;
    raise(SIGTRAP);
    sigaction(SIGTRAP, &previous, nullptr);
}

void Debugger::output(const char* text) {
    if (text)
        output(text, std::strlen(text));
}

void Debugger::output(const char* text, std::size_t length) {
    if (!text)
        return;
    // write(2) rather than stdio: one system call per line, nothing buffered
    // that an immediate _exit could lose.
    while (length > 0) {
        ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}
