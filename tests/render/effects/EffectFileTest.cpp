/*
 * Checks that EffectFile::parse turns a JSON effect description into a gfx::EffectDesc, reading
 * each named shader source through a caller-supplied reader function. The reader refuses one name
 * and otherwise returns the name behind a comment marker, so each source field shows which name
 * was asked for. One test reads every supported kind of field from a single good description. The
 * other runs through broken texts and requires a false result, a non-empty reason and no
 * techniques left behind.
 */
#include "render/effects/EffectFile.h"

#include <gtest/gtest.h>

namespace {

// Only "missing.frag" fails, so a pass naming it cannot load; any other name comes back as "// "
// plus the name.
bool reader(const std::string& name, std::string& text) {
    if (name == "missing.frag")
        return false;
    text = "// " + name;
    return true;
}

// Four params, one technique of one pass: a point filter and clamp wrap read back as two false
// flags.
const char* kGood = R"({
  "common": "common.glsl",
  "params": { "modelToWorld": "mat4", "alpha": "float",
              "diffuseMap_texture": { "type": "texture", "filter": "point", "wrap": "clamp" },
              "lights": { "type": "vec4[]", "count": 4 } },
  "techniques": { "Crappy": [ { "vs": "a.vert", "fs": "a.frag", "defines": ["INSTANCED"],
                                "state": { "cull": "none", "depth": "always", "depthWrite": false, "blend": "add" } } ] }
})";

}  // namespace

TEST(EffectFileTest, ReadsParametersTechniquesAndState) {
    gfx::EffectDesc desc;
    std::string why;
    ASSERT_TRUE(EffectFile::parse(kGood, reader, desc, &why)) << why;
    EXPECT_EQ(desc.common, "// common.glsl");
    ASSERT_EQ(desc.params.size(), 4u);
    EXPECT_EQ(desc.params["modelToWorld"].type, gfx::ParamType::Mat4);
    EXPECT_EQ(desc.params["lights"].count, 4);
    EXPECT_FALSE(desc.params["diffuseMap_texture"].linearFilter);
    EXPECT_FALSE(desc.params["diffuseMap_texture"].wrap);
    const gfx::PassDesc& pass = desc.techniques["Crappy"].passes.at(0);
    EXPECT_EQ(pass.vertexSource, "// a.vert");
    EXPECT_EQ(pass.defines, std::vector<std::string>{"INSTANCED"});
    EXPECT_EQ(pass.state.cull, gfx::PassState::Cull::None);
    EXPECT_EQ(pass.state.depth, gfx::PassState::Depth::Always);
    EXPECT_FALSE(pass.state.depthWrite);
    EXPECT_EQ(pass.state.blend, gfx::PassState::Blend::Add);
}

TEST(EffectFileTest, BrokenDescriptionsAreRefusedWithAReason) {
    // One text per refusal: not JSON or not an object, no params, no technique, an unknown type, a
    // zero count, an empty pass list, no fs, an unreadable file, a path climbing out or starting
    // at the root, an unknown cull, a non-boolean depthWrite, a define with a space, a non-string
    // common.
    const char* cases[] = {
        "",
        "{",
        "[]",
        R"({"techniques": {"T": [{"vs": "a", "fs": "b"}]}})",
        R"({"params": {}, "techniques": {}})",
        R"({"params": {"x": "double"}, "techniques": {"T": [{"vs": "a", "fs": "b"}]}})",
        R"({"params": {"x": {"type": "vec4[]", "count": 0}}, "techniques": {"T": [{"vs": "a", "fs": "b"}]}})",
        R"({"params": {}, "techniques": {"T": []}})",
        R"({"params": {}, "techniques": {"T": [{"vs": "a"}]}})",
        R"({"params": {}, "techniques": {"T": [{"vs": "a", "fs": "missing.frag"}]}})",
        R"({"params": {}, "techniques": {"T": [{"vs": "../../etc/passwd", "fs": "b"}]}})",
        R"({"params": {}, "techniques": {"T": [{"vs": "/abs", "fs": "b"}]}})",
        R"({"params": {}, "techniques": {"T": [{"vs": "a", "fs": "b", "state": {"cull": "sideways"}}]}})",
        R"({"params": {}, "techniques": {"T": [{"vs": "a", "fs": "b", "state": {"depthWrite": 1}}]}})",
        R"({"params": {}, "techniques": {"T": [{"vs": "a", "fs": "b", "defines": ["A B"]}]}})",
        R"({"params": {}, "common": 5, "techniques": {"T": [{"vs": "a", "fs": "b"}]}})",
    };
    for (const char* text : cases) {
        gfx::EffectDesc desc;
        std::string why;
        EXPECT_FALSE(EffectFile::parse(text, reader, desc, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        // A refused parse must not leave a partly filled description behind.
        EXPECT_TRUE(desc.techniques.empty()) << text;
    }
}
