#pragma once

// A throwaway folder laid out like the game's, for tests that run the engine
// with its relative paths: root/bin (the working folder to use), root/scripts
// (filled by the caller) and root/python.zip, a link to the built archive.
// The folder goes at exit; only links are removed, never what they point at.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "support/SourceTree.h"

// The project's source folder (scripts/, tests/ below it).
inline std::filesystem::path projectRoot() {
    return std::filesystem::path(sourceTreeRoot());
}

// The build's game folder (bin/, assets/ with the generated content,
// python.zip).
inline std::filesystem::path gameRoot() {
    return std::filesystem::path(gameTreeRoot());
}

inline std::filesystem::path makeGameFolder(const char* name, const std::filesystem::path& zip, std::string& error) {
    namespace fs = std::filesystem;
    if (!fs::exists(zip)) {
        error = "python.zip is missing (" + zip.string() + "): build the target python_zip";
        return fs::path();
    }
    std::string pattern = "/tmp/" + std::string(name) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        error = "no temporary folder";
        return fs::path();
    }
    static std::vector<fs::path> made;
    if (made.empty())
        std::atexit([] {
            for (const fs::path& root : made) {
                std::error_code ignored;
                fs::remove_all(root, ignored);
            }
        });
    fs::path root = pattern;
    made.push_back(root);
    fs::create_directory(root / "bin");
    fs::create_symlink(zip, root / "python.zip");
    return root;
}
