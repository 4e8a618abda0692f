// Makes a font page (see FontPage.h) and writes it as an uncompressed 32-bit
// DDS texture with white texels whose alpha is the glyph's coverage.
//
// Usage: kivra_fontpage <font.ttf> <out.dds> [page size in pixels, default 512]

#include "fontpage/FontPage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An A8R8G8B8 DDS file of one mip level: the 128-byte header, then the rows
// top first, each texel stored as B, G, R, A.
std::vector<uint8_t> makeDds(int size, const std::vector<uint8_t>& alpha) {
    std::vector<uint8_t> out;
    out.insert(out.end(), {'D', 'D', 'S', ' '});
    put32(out, 124);                              // header size
    put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);   // caps, height, width, pitch, pixel format
    put32(out, static_cast<uint32_t>(size));      // height
    put32(out, static_cast<uint32_t>(size));      // width
    put32(out, static_cast<uint32_t>(size) * 4);  // pitch
    put32(out, 0);                                // depth
    put32(out, 0);                                // mip levels
    for (int i = 0; i < 11; ++i)
        put32(out, 0);
    put32(out, 32);          // pixel format size
    put32(out, 0x1 | 0x40);  // alpha pixels, RGB
    put32(out, 0);           // no four-cc
    put32(out, 32);          // bits per texel
    put32(out, 0x00FF0000);
    put32(out, 0x0000FF00);
    put32(out, 0x000000FF);
    put32(out, 0xFF000000);
    put32(out, 0x1000);  // a texture
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (uint8_t a : alpha)
        out.insert(out.end(), {255, 255, 255, a});
    return out;
}

// The whole file; false for anything that is not a regular file read to
// its end.
bool readFile(const char* path, std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (!in || length < 0)
        return false;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<size_t>(length));
    return length == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), length));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <font.ttf> <out.dds> [page size]\n", argv[0]);
        return 2;
    }
    const int size = argc > 3 ? std::atoi(argv[3]) : 512;
    if (size < 64 || size > 4096 || size % 16 != 0) {
        std::fprintf(stderr, "page size must be a multiple of 16 from 64 to 4096\n");
        return 2;
    }
    std::vector<uint8_t> ttf;
    if (!readFile(argv[1], ttf)) {
        std::fprintf(stderr, "cannot read the font %s: not a readable file\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> alpha;
    std::string why;
    if (!FontPage::draw(ttf, size, alpha, &why)) {
        std::fprintf(stderr, "cannot read the font %s: %s\n", argv[1], why.c_str());
        return 1;
    }

    const std::vector<uint8_t> dds = makeDds(size, alpha);
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(dds.data()), static_cast<std::streamsize>(dds.size()));
    out.close();
    if (!out || std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
