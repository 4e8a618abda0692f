#pragma once

#include <map>
#include <string>

namespace snd {

// The device buffers of a project's sound files, decoded once each.
//
// What it caches: for each file name, the buffer decoded from the file, or
// 0 when the file could not be decoded (so a bad file is read and reported
// once, not at every start).
// When it stops being current: when the project it was filled for is
// replaced or unloaded; a file that changes on disk while cached is not
// noticed.
// Who must tell it: its owner, by clearing it whenever the project goes
// (loading another, unloading all, closing), while the device's context is
// still current so that the buffers can be deleted.
class SoundBufferCache {
public:
    SoundBufferCache() = default;
    SoundBufferCache(const SoundBufferCache&) = delete;
    SoundBufferCache& operator=(const SoundBufferCache&) = delete;

    // Decodes the file `name`, read from `path`, unless it is held already.
    // False, with the reason in why, only when it was decoded now and failed.
    bool load(const std::string& name, const std::string& path, std::string& why);
    // The buffer of the file; 0 when it is not held or could not be decoded.
    unsigned buffer(const std::string& name) const;
    // Deletes every buffer and forgets every file.
    void clear();

private:
    std::map<std::string, unsigned> buffers;  // by file name
};

}  // namespace snd
