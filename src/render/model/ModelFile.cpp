#include "render/model/ModelFile.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "platform/os/AtomicFileWriter.h"
#include "platform/os/PlatformFailure.h"
#include "render/model/ModelFileReader.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include <sys/stat.h>

bool ModelFile::load(const String& filename, std::string* why) {
    auto reason = [why](const char* text) {
        if (why)
            *why = text;
    };
    // The format's words on the standard error stream, for a caller that
    // does not ask why. One that asks reports the refusal itself, in one line
    // with the reason: a second line from here would say it again, vaguer.
    auto refuse = [why, &filename](const char* words) {
        if (!why)
            std::cerr << words << filename.toCString() << "!\n";
        return false;
    };
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(filename.toCString(), ec);
    FILE* f = regular ? std::fopen(filename.toCString(), "rb") : nullptr;
    if (!f) {
        reason(std::filesystem::exists(filename.toCString(), ec) ? "not a regular file" : "no such file");
        return refuse("error opening file ");
    }
    // The reader checks everything against the file's real length.
    // (Asked of the open descriptor: one call, where seeking to the end and
    // back costs three.)
    struct stat status {};
    const long length = fstat(fileno(f), &status) == 0 ? long(status.st_size) : -1;
    if (length < 0) {
        std::fclose(f);
        reason("its length cannot be read");
        return refuse("error reading file ");
    }
    const ModelFileReader::Result result = ModelFileReader::parse(f, static_cast<size_t>(length), meshes, why);
    std::fclose(f);
    switch (result) {
        case ModelFileReader::OK:
            return true;
        case ModelFileReader::BAD_MAGIC:
            return refuse("Invalid magic in file ");
        case ModelFileReader::BAD_CHUNK_MAGIC:
            return refuse("Invalid chunk magic in file ");
        default:
            return refuse("error reading file ");
    }
}

bool ModelFile::save(const String& filename) const {
    // A file that load would refuse is not written: the refusal would come
    // only when the model is next read, far from what made it.
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (const char* why = ModelFileReader::refusal(meshes[i])) {
            KV_LOG(Logger_::I_ERROR,
                   formatText("The model file %s is not written: its mesh %d would not load back (%s).", filename,
                              int(i), why));
            return false;
        }
    }
    // Written beside the file and put in its place only when whole: a save
    // that fails part way (a full disk) leaves the model that was there.
    AtomicFileWriter out;
    const ModelFileHeader header = getFileHeader();
    bool written = out.open(filename.toCString()) && out.write(&header, sizeof header);
    for (size_t i = 0; written && i < meshes.size(); ++i) {
        const Mesh& mesh = meshes[i];
        const MeshChunkHeader h = mesh.getChunkHeader();
        written = out.write(&h, sizeof h) &&
                  (!h.totalIndexSize || out.write(mesh.getIndexBufferData(), h.totalIndexSize)) &&
                  (!h.totalVertexSize || out.write(mesh.getVertexBufferData(), h.totalVertexSize));
    }
    if (written && out.commit())
        return true;
    KV_LOG(Logger_::I_ERROR, formatText("The model file %s is not written: %s. A file of that name is kept as it was.",
                                        filename, PlatformFailure::last()));
    return false;
}

ModelFileHeader ModelFile::getFileHeader() const {
    return ModelFileHeader{ModelFileHeader::correctMagic, static_cast<uint32_t>(meshes.size())};
}

void ModelFile::mergeAllMeshes() {
    if (meshes.size() < 2)
        return;
    MeshVec kept;
    kept.push_back(meshes.front());
    Mesh& first = kept.front();
    for (size_t i = 1; i < meshes.size(); ++i) {
        const Mesh& other = meshes[i];
        if (other.primType != first.primType) {
            kept.push_back(other);
            continue;
        }
        const uint32_t base = static_cast<uint32_t>(first.vertexBuffer.size());
        if (first.indexBuffer.empty() != other.indexBuffer.empty()) {
            // One side draws without indices: give both explicit ones.
            if (first.indexBuffer.empty())
                for (uint32_t v = 0; v < base; ++v)
                    first.indexBuffer.push_back(v);
            for (uint32_t v = 0; v < other.vertexBuffer.size() && other.indexBuffer.empty(); ++v)
                first.indexBuffer.push_back(base + v);
        }
        for (uint32_t index : other.indexBuffer)
            first.indexBuffer.push_back(base + index);
        first.vertexBuffer.insert(first.vertexBuffer.end(), other.vertexBuffer.begin(), other.vertexBuffer.end());
    }
    meshes = std::move(kept);
}
