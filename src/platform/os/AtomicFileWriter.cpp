#include "platform/os/AtomicFileWriter.h"

#include "platform/os/PlatformFailure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string reasonOf(const char* step, int error) {
    return std::string(step) + " (" + std::strerror(error) + ")";
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

bool AtomicFileWriter::open(const std::string& path) {
    discard();
    target = path;
    if (path.empty())
        return fail("no file name is given");
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        // Written in place, a link's file would change and the link stay: so
        // here too. (A link to nothing is replaced by the file.)
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool replaces = false;
    if (stat(target.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return fail("it is not a regular file");
        // The folder's permission would let a rename replace a file that
        // may not be written; writing it in place would be refused.
        if (access(target.c_str(), W_OK) != 0)
            return fail(reasonOf("it may not be written", errno));
        replaces = true;
    } else if (errno != ENOENT) {
        return fail(reasonOf("it cannot be looked at", errno));
    }
    // Unique within the process by the counter, between processes by the
    // id; a leftover of a process that died is passed over.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int error = errno;
            temporary.clear();
            return fail(reasonOf("no new file can be made beside it", error));
        }
    }
    if (fd < 0) {
        temporary.clear();
        return fail("no new file can be made beside it (every name tried is taken)");
    }
    if (replaces && fchmod(fd, status.st_mode & 07777) != 0)
        return fail(reasonOf("the new file cannot take the old one's permissions", errno));
    return true;
}

bool AtomicFileWriter::write(const void* bytes, size_t count) {
    if (fd < 0)
        return PlatformFailure::fail("nothing is open for writing");
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::write(fd, next, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 ? reasonOf("writing failed", errno) : "writing failed (nothing was taken)");
        next += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd < 0)
        return PlatformFailure::fail("nothing is open for writing");
    // A file system may take the bytes and find no room for them only here
    // (EINVAL: this kind of file cannot be put on disk, and need not be).
    if (fsync(fd) != 0 && errno != EINVAL)
        return fail(reasonOf("the new file cannot be put on disk", errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(reasonOf("the new file cannot be closed", errno));
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(reasonOf("the new file cannot take the old one's place", errno));
    temporary.clear();
    // The new name lasts a power cut once the folder is on disk. The file is
    // complete under its name whatever this answers, so a failure here is
    // not one of writing it.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        ::close(folder);
    }
    return true;
}

void AtomicFileWriter::discard() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}

bool AtomicFileWriter::fail(const std::string& what) {
    discard();
    return PlatformFailure::fail(what);
}
