// DDS textures: any bytes are read or refused; accepted levels lie inside the file.
#include "render/device/DdsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DdsFile dds;
    if (dds.parse(data, size)) {
        uint32_t sum = 0;
        for (const DdsFile::Level& level : dds.levels) {
            if (level.offset > size || level.size > size - level.offset)
                __builtin_trap();
            // Touch every byte, so a level outside the file shows.
            for (size_t i = 0; i < level.size; ++i)
                sum += data[level.offset + i];
        }
        (void)sum;
    }
    return 0;
}
