#pragma once

#include <cstddef>
#include <string>

// Writes a file whole or not at all. The bytes go to a new temporary file in
// the same folder as the file they are for; only once every byte is written
// and on disk does that file take the other's name, in one step. Until then,
// and whenever anything fails (a full disk, a file-size limit, a folder that
// cannot be written), the file of that name stays exactly as it was, and the
// temporary file is removed.
//
// A file that replaces another keeps that one's permissions; a new one gets
// the permissions a plain create would give it. A symbolic link is followed:
// the file it names is replaced, and the link stays. Something that is not a
// regular file (a folder, a device) is never replaced.
//
//     AtomicFileWriter out;
//     bool ok = out.open(path) && out.write(bytes, count) && out.commit();
//     // !ok: PlatformFailure::last() says why
//
// Every failing call records its reason in PlatformFailure and answers
// false; after one has failed, the writer refuses everything until it is
// opened again. Destroying a writer that was not committed discards what it
// wrote.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Starts writing the file at `path` (discarding anything begun before).
    bool open(const std::string& path);
    // Appends `count` bytes.
    bool write(const void* bytes, size_t count);
    // Puts what was written on disk and gives it the file's name.
    bool commit();
    // Drops what was written; the file stays as it was.
    void discard();

private:
    // Records why writing `target` failed, discards what was written, false.
    bool fail(const std::string& what);

    int fd = -1;
    std::string target;     // the file replaced (a link's destination)
    std::string temporary;  // where the bytes go until commit
};
