/*
 * Turns the JSON text of an effect description into a gfx::EffectDesc, reading the named shader
 * sources through a caller-given reader. The helpers check each part and throw ParseError on the
 * first violation. parse is the only place that catches it. parse then also catches the JSON
 * library's exceptions, resets the output and hands back the reason. Source names must pass
 * isPlainName before the reader sees them.
 */
#include "render/effects/EffectFile.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Carries the reason out of any depth of the helpers up to parse's handler.
struct ParseError {
    std::string what;
};

[[noreturn]] void refuse(const std::string& what) {
    throw ParseError{what};
}

// Exact, case-sensitive match against the seven type names. On no match, false is returned and t
// is left unchanged.
bool paramType(const std::string& s, gfx::ParamType& t) {
    static const std::pair<const char*, gfx::ParamType> table[] = {
        {"float", gfx::ParamType::Float},      {"vec4", gfx::ParamType::Vec4},
        {"mat4", gfx::ParamType::Mat4},        {"float[]", gfx::ParamType::FloatArray},
        {"vec4[]", gfx::ParamType::Vec4Array}, {"mat4[]", gfx::ParamType::Mat4Array},
        {"texture", gfx::ParamType::Texture},
    };
    for (const auto& [name, type] : table)
        if (s == name) {
            t = type;
            return true;
        }
    return false;
}

// A parameter is either a bare type string or an object with "type" and optional "count", "filter"
// and "wrap". Keys that are absent leave the ParamDesc defaults.
gfx::ParamDesc readParam(const std::string& name, const json& j) {
    gfx::ParamDesc p;
    std::string type;
    if (j.is_string()) {
        type = j.get<std::string>();
    } else if (j.is_object() && j.contains("type") && j["type"].is_string()) {
        type = j["type"].get<std::string>();
        if (j.contains("count")) {
            // For example, a count of 4 is accepted, while 0, 257 or 2.5 refuse the whole file.
            if (!j["count"].is_number_integer() || j["count"].get<int64_t>() < 1 || j["count"].get<int64_t>() > 256)
                refuse("parameter " + name + ": count must be 1 to 256");
            p.count = static_cast<int>(j["count"].get<int64_t>());
        }
        if (j.contains("filter"))
            p.linearFilter = j["filter"] != "point";
        if (j.contains("wrap"))
            p.wrap = j["wrap"] != "clamp";
    } else {
        refuse("parameter " + name + " has no type");
    }
    // Runs for both forms, so an object's "type" must also be one of the seven names.
    if (!paramType(type, p.type))
        refuse("parameter " + name + " has the unknown type " + type);
    return p;
}

// A missing key yields the fallback. A present value that is not a string, or not one of the
// options, refuses the file rather than falling back.
template <typename E>
E pick(const json& state, const char* key, std::initializer_list<std::pair<const char*, E>> options, E fallback) {
    if (!state.contains(key))
        return fallback;
    const json& v = state[key];
    if (v.is_string())
        for (const auto& [name, value] : options)
            if (v.get<std::string>() == name)
                return value;
    refuse(std::string("unknown value of render state ") + key);
}

// Only JSON booleans are accepted. For example, 1 or "true" is refused.
bool flag(const json& state, const char* key, bool fallback) {
    if (!state.contains(key))
        return fallback;
    if (!state[key].is_boolean())
        refuse(std::string("render state ") + key + " must be true or false");
    return state[key].get<bool>();
}

// Every state that is not named keeps the default of PassState.
gfx::PassState readState(const json& s) {
    using PS = gfx::PassState;
    PS st;
    // The null case is what parse passes for a pass without "state".
    if (s.is_null())
        return st;
    if (!s.is_object())
        refuse("a pass state must be an object");
    st.cull = pick<PS::Cull>(s, "cull",
                             {{"none", PS::Cull::None}, {"back", PS::Cull::Back}, {"front", PS::Cull::Front}}, st.cull);
    // Shared by "depth" and the stencil "func".
    const std::initializer_list<std::pair<const char*, PS::Depth>> depthFuncs = {
        {"always", PS::Depth::Always}, {"less", PS::Depth::Less},        {"lessequal", PS::Depth::LessEqual},
        {"equal", PS::Depth::Equal},   {"greater", PS::Depth::Greater},  {"greaterequal", PS::Depth::GreaterEqual},
        {"never", PS::Depth::Never},   {"notequal", PS::Depth::NotEqual}};
    const std::initializer_list<std::pair<const char*, PS::StencilOp>> stencilOps = {
        {"keep", PS::StencilOp::Keep},         {"zero", PS::StencilOp::Zero},    {"replace", PS::StencilOp::Replace},
        {"incr", PS::StencilOp::Incr},         {"decr", PS::StencilOp::Decr},    {"incrwrap", PS::StencilOp::IncrWrap},
        {"decrwrap", PS::StencilOp::DecrWrap}, {"invert", PS::StencilOp::Invert}};
    st.depth = pick<PS::Depth>(s, "depth", depthFuncs, st.depth);
    st.blend = pick<PS::Blend>(s, "blend",
                               {{"none", PS::Blend::None},
                                {"add", PS::Blend::Add},
                                {"alpha", PS::Blend::Alpha},
                                {"alphaOverColor", PS::Blend::AlphaOverColor}},
                               st.blend);
    st.depthTest = flag(s, "depthTest", st.depthTest);
    st.depthWrite = flag(s, "depthWrite", st.depthWrite);
    st.depthClamp = flag(s, "depthClamp", st.depthClamp);
    st.colorWrite = flag(s, "colorWrite", st.colorWrite);
    st.programPointSize = flag(s, "pointSize", st.programPointSize);
    // An empty "stencil" object still turns stenciling on, with func Always.
    if (s.contains("stencil")) {
        const json& sj = s["stencil"];
        if (!sj.is_object())
            refuse("render state stencil must be an object");
        st.stencil = true;
        // The fallback is Always here, not the current stencilFunc.
        st.stencilFunc = pick<PS::Depth>(sj, "func", depthFuncs, PS::Depth::Always);
        if (sj.contains("ref")) {
            // The ref must fit in 0..255. For example, 256 or -1 is refused.
            if (!sj["ref"].is_number_integer() || sj["ref"].get<int64_t>() < 0 || sj["ref"].get<int64_t>() > 255)
                refuse("stencil ref must be an integer from 0 to 255");
            st.stencilRef = int(sj["ref"].get<int64_t>());
        }
        // Reads a "front" or "back" block. If the block is missing, the default StencilFace is
        // returned, and each op key missing inside it keeps its default.
        auto face = [&](const char* key) {
            PS::StencilFace f;
            if (!sj.contains(key))
                return f;
            const json& fj = sj[key];
            if (!fj.is_object())
                refuse(std::string("stencil ") + key + " must be an object");
            f.fail = pick<PS::StencilOp>(fj, "fail", stencilOps, f.fail);
            f.depthFail = pick<PS::StencilOp>(fj, "depthFail", stencilOps, f.depthFail);
            f.pass = pick<PS::StencilOp>(fj, "pass", stencilOps, f.pass);
            return f;
        };
        st.stencilFront = face("front");
        st.stencilBack = face("back");
    }
    return st;
}

// The name is written to the caller's field before the read. An empty reader, or one that returns
// false, refuses the file.
std::string source(const json& j, const char* key, const EffectFile::SourceReader& read, std::string& name) {
    if (!j.contains(key) || !j[key].is_string())
        refuse(std::string("a pass names no ") + key + " source");
    name = j[key].get<std::string>();
    if (!EffectFile::isPlainName(name))
        refuse("the source name \"" + name + "\" is not a plain file name");
    std::string text;
    if (!read || !read(name, text))
        refuse("cannot read the source " + name);
    return text;
}

}  // namespace

bool EffectFile::isPlainName(const std::string& name) {
    // The explicit length of 3 keeps the zero byte in the set of characters searched for.
    // Searching for ".." also refuses names such as "a..b", so "model.vert" passes but "../x" and
    // "a..b" do not.
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos && name != "." &&
           name != ".." && name.find("..") == std::string::npos;
}

bool EffectFile::parse(const std::string& text, const SourceReader& readSource, gfx::EffectDesc& out,
                       std::string* why) {
    // Cleared first, so nothing from an earlier parse survives.
    out = gfx::EffectDesc();
    try {
        // With exceptions off, invalid text comes back as a discarded value instead of throwing.
        const json root = json::parse(text, nullptr, false);
        if (root.is_discarded())
            refuse("not valid JSON");
        if (!root.is_object())
            refuse("the description must be an object");
        // "common" is optional, but when present it must be a string that names a readable file.
        if (root.contains("common")) {
            if (!root["common"].is_string())
                refuse("common must name a file");
            out.common = source(root, "common", readSource, out.commonFile);
        }
        if (!root.contains("params") || !root["params"].is_object())
            refuse("no parameter list");
        // Every declared parameter must parse, or the whole file fails.
        for (const auto& [name, value] : root["params"].items())
            out.params[name] = readParam(name, value);
        // At least one technique is required.
        if (!root.contains("techniques") || !root["techniques"].is_object() || root["techniques"].empty())
            refuse("no techniques");
        for (const auto& [name, passes] : root["techniques"].items()) {
            // Each technique lists 1 to 16 passes.
            if (!passes.is_array() || passes.empty() || passes.size() > 16)
                refuse("technique " + name + " must list 1 to 16 passes");
            gfx::TechniqueDesc tech;
            for (const json& pass : passes) {
                if (!pass.is_object())
                    refuse("technique " + name + ": a pass must be an object");
                gfx::PassDesc p;
                // The vertex source is read before the fragment source. A pass needs both.
                p.vertexSource = source(pass, "vs", readSource, p.vertexFile);
                p.fragmentSource = source(pass, "fs", readSource, p.fragmentFile);
                if (pass.contains("defines")) {
                    if (!pass["defines"].is_array())
                        refuse("technique " + name + ": defines must be a list");
                    for (const json& d : pass["defines"]) {
                        // A define must be a non-empty string with no spaces, tabs or line breaks.
                        if (!d.is_string() || d.get<std::string>().empty() ||
                            d.get<std::string>().find_first_of(" \n\r\t") != std::string::npos)
                            refuse("technique " + name + ": a define must be one word");
                        p.defines.push_back(d.get<std::string>());
                    }
                }
                // A missing "state" becomes null, which readState turns into the defaults.
                p.state = readState(pass.contains("state") ? pass["state"] : json());
                tech.passes.push_back(std::move(p));
            }
            out.techniques[name] = std::move(tech);
        }
    } catch (const ParseError& e) {
        if (why)
            *why = e.what;
        // On failure the output is the empty description, never a partial one.
        out = gfx::EffectDesc();
        return false;
    } catch (const json::exception& e) {
        if (why)
            *why = e.what();
        out = gfx::EffectDesc();
        return false;
    }
    return true;
}
