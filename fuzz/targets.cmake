# The fuzz targets, one per reader of a stored file (see cmake/KivraFuzz.cmake).
# Add yours here; its replay test joins the normal test run.

kivra_fuzz_target(ModelFileFuzz
    SOURCE render/ModelFileFuzz.cpp
    READER_SOURCES src/render/model/ModelFileReader.cpp src/render/model/Mesh.cpp
    SEED_DIRS ${CMAKE_BINARY_DIR}/fuzz-seeds/ModelFileFuzz
    DEPENDS kivra_content)

kivra_fuzz_target(DdsFileFuzz
    SOURCE render/DdsFileFuzz.cpp
    READER_SOURCES src/render/device/DdsFile.cpp src/platform/gl/GfxTypes.cpp
    SEED_DIRS ${CMAKE_BINARY_DIR}/fuzz-seeds/DdsFileFuzz
    DEPENDS kivra_content)

kivra_fuzz_target(EffectFileFuzz
    SOURCE render/EffectFileFuzz.cpp
    READER_SOURCES src/render/effects/EffectFile.cpp
    READER_LIBS nlohmann_json::nlohmann_json
    SEED_DIRS ${KIVRA_GAME_ASSETS}/shaders
    DEPENDS kivra_content)

kivra_fuzz_target(SoundProjectFuzz
    SOURCE sound/SoundProjectFuzz.cpp
    READER_SOURCES src/platform/audio/SoundProject.cpp
    READER_LIBS nlohmann_json::nlohmann_json)

kivra_fuzz_target(FontPageFuzz
    SOURCE tools/FontPageFuzz.cpp
    READER_SOURCES tools/fontpage/FontFileCheck.cpp tools/fontpage/FontPage.cpp
    READER_LIBS kivra_fontpage_reader PkgConfig::STB
    SEED_DIRS ${CMAKE_BINARY_DIR}/fuzz-seeds/FontPageFuzz ${KIVRA_FONT_DIR}
    DEPENDS kivra_damaged_fonts)

kivra_fuzz_target(InputScriptFuzz
    SOURCE input/InputScriptFuzz.cpp
    READER_SOURCES src/platform/input/InputScript.cpp
    READER_LIBS SDL2::SDL2)
