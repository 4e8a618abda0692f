#pragma once

#include "core/base/String.h"
#include "render/model/Mesh.h"

#include <string>
#include <vector>

// A model file (".KivraModel"): a list of meshes, loaded and saved whole.
// Load failures are told on the standard error stream in the file format's
// words ("error opening file ", "Invalid magic in file ", "error reading
// file ", "Invalid chunk magic in file ", each followed by the name and "!"),
// unless the caller asks for the reason to report it itself.
class ModelFile {
public:
    typedef std::vector<Mesh> MeshVec;

    // Appends the file's meshes. A broken file (cut short or with bytes
    // after its last chunk, totals that disagree with its counts, an index
    // past the vertices, a kind of vertex or primitive the renderer does not
    // draw, vertices that are not finite numbers) is refused as "error
    // reading file". A mesh without vertices, or whose indices (or
    // vertices, without indices) end in a part of a primitive, loads: it is
    // drawn as the whole primitives it holds, whatever primitive count the
    // file stores. `why`, when given, gets the reason of a refusal in a few
    // words and nothing is written to the standard error stream.
    bool load(const String& filename, std::string* why = nullptr);
    // Writes every mesh, in place of the file of that name only once all of
    // it is written (see AtomicFileWriter); false, with the reason in the
    // log and the old file as it was, when it cannot be written completely.
    // A mesh that load would refuse (see ModelFileReader::refusal) is
    // reported in the log and nothing is written.
    bool save(const String& filename) const;

    ModelFileHeader getFileHeader() const;
    int getMeshCount() const { return static_cast<int>(meshes.size()); }
    // The mesh at idx (below getMeshCount()).
    const Mesh& getMesh(int idx) const { return meshes[static_cast<size_t>(idx)]; }
    void addMesh(const Mesh& mesh) { meshes.push_back(mesh); }
    // Joins every mesh of one primitive type into the first; meshes of
    // other types stay as they are.
    void mergeAllMeshes();

    MeshVec meshes;
};
