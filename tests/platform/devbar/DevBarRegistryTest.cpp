/*
 * Checks the devbar registry behind the Tw* calls: bars kept by name, unique variable names, enum
 * and struct types, nested groups, bar and variable parameters, definition strings, and variables
 * served by get and set callbacks. Each test runs inside the fixture's TwInit and TwTerminate, and
 * most of them read the registry back through the describe, entry and group helpers rather than
 * drawing. Handles are checked after deletion, and every refused call must return 0 and leave what
 * was there unchanged. The last tests let a set callback delete its own bar and expect the call to
 * finish without error.
 */
#include "support/DevBarTestSupport.h"

#include "platform/devbar/DevBar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using devbartest::describe;
using devbartest::entry;
using devbartest::group;

// The fixture runs every test between TwInit and TwTerminate, and the test stops if the init
// fails.
class DevBarRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TwInit(), 1); }
    void TearDown() override { TwTerminate(); }

    // Sends one C string as a parameter; a null var addresses the bar itself rather than a
    // variable.
    static int setText(TwBar* bar, const char* var, const char* key, const char* text) {
        return TwSetParam(bar, var, key, TW_PARAM_CSTRING, 1, text);
    }
};

TEST_F(DevBarRegistryTest, BarsAreKeptByNameAndDeletedHandlesAreRefused) {
    TwBar* a = TwNewBar("watch");
    ASSERT_NE(a, nullptr);
    // Asking again for a name that is already in use returns the existing bar, not a new one.
    EXPECT_EQ(TwNewBar("watch"), a);  // a second request gives the same bar
    TwBar* b = TwNewBar("perf");
    EXPECT_NE(b, a);
    // barNames lists the bars in creation order.
    EXPECT_EQ(devbar::barNames(), (std::vector<std::string>{"watch", "perf"}));
    // An empty name is refused with null.
    EXPECT_EQ(TwNewBar(""), nullptr);

    int value = 0;
    // The bar holds a variable when it is deleted, so deletion is checked with content in it.
    ASSERT_EQ(TwAddVarRW(a, "v", TW_TYPE_INT32, &value, nullptr), 1);
    ASSERT_EQ(TwDeleteBar(a), 1);
    // Every call refuses the stale handle, and a new bar of the same name
    // gets a new one.
    EXPECT_EQ(TwDeleteBar(a), 0);
    EXPECT_NE(TwGetLastError(), nullptr);
    EXPECT_EQ(TwAddVarRW(a, "w", TW_TYPE_INT32, &value, nullptr), 0);
    EXPECT_EQ(TwRemoveVar(a, "v"), 0);
    EXPECT_EQ(TwRemoveAllVars(a), 0);
    EXPECT_EQ(setText(a, nullptr, "label", "x"), 0);
    devbar::BarInfo out;
    EXPECT_FALSE(devbar::describeBar(a, out));
    // The new bar has a fresh handle and starts empty; "v" from the old bar is not carried over.
    TwBar* again = TwNewBar("watch");
    EXPECT_NE(again, a);
    EXPECT_TRUE(describe(again).entries.empty());

    ASSERT_EQ(TwDeleteAllBars(), 1);
    EXPECT_TRUE(devbar::barNames().empty());
    // TwDeleteAllBars makes b stale as well.
    EXPECT_EQ(TwAddVarRW(b, "v", TW_TYPE_INT32, &value, nullptr), 0);
}

TEST_F(DevBarRegistryTest, NamesAreUniquePerBarAndRemovalIsByName) {
    TwBar* a = TwNewBar("a");
    TwBar* b = TwNewBar("b");
    float f = 0;
    bool flag = false;
    ASSERT_EQ(TwAddVarRW(a, "x", TW_TYPE_FLOAT, &f, nullptr), 1);
    // Within one bar a name is taken whatever its type, and separators share that namespace.
    EXPECT_EQ(TwAddVarRW(a, "x", TW_TYPE_BOOLCPP, &flag, nullptr), 0);  // refused, the first stays
    EXPECT_EQ(TwAddSeparator(a, "x", nullptr), 0);
    EXPECT_EQ(TwAddVarRW(b, "x", TW_TYPE_BOOLCPP, &flag, nullptr), 1);  // another bar may use the name
    // Only named separators are checked for clashes, so any number of unnamed ones may be added.
    EXPECT_EQ(TwAddSeparator(a, nullptr, nullptr), 1);                  // unnamed separators do not clash
    EXPECT_EQ(TwAddSeparator(a, nullptr, nullptr), 1);
    EXPECT_EQ(TwAddVarRW(a, "bad", static_cast<TwType>(77), &f, nullptr), 0);  // unknown type
    EXPECT_EQ(TwAddVarRW(a, "", TW_TYPE_FLOAT, &f, nullptr), 0);
    EXPECT_EQ(TwAddVarRW(a, "null", TW_TYPE_FLOAT, nullptr, nullptr), 0);

    devbar::BarInfo bar = describe(a);
    // Three entries are left: float x and the two unnamed separators; none of the refused adds
    // left anything behind.
    ASSERT_EQ(bar.entries.size(), 3u);
    EXPECT_EQ(bar.entries[0].type, TW_TYPE_FLOAT);
    EXPECT_TRUE(bar.entries[1].separator);

    // Removing a name frees it for reuse with another type; the new entry goes to the end.
    EXPECT_EQ(TwRemoveVar(a, "x"), 1);
    EXPECT_EQ(TwRemoveVar(a, "x"), 0);  // the library refuses what is not there
    EXPECT_EQ(TwAddVarRW(a, "x", TW_TYPE_BOOLCPP, &flag, nullptr), 1);
    EXPECT_EQ(describe(a).entries.back().type, TW_TYPE_BOOLCPP);
}

TEST_F(DevBarRegistryTest, EnumRedefinitionKeepsItsNumberAndReplacesTheList) {
    const TwEnumVal none[] = {{-1, "--no tools--"}};
    // TwDefineEnum returns a type id, and TW_TYPE_UNDEF means it was refused.
    const TwType tools = TwDefineEnum("ToolList", none, 1);
    ASSERT_NE(tools, TW_TYPE_UNDEF);
    int current = -1;
    TwBar* bar = TwNewBar("toolbox");
    ASSERT_EQ(TwAddVarRW(bar, "currentTool", tools, &current, nullptr), 1);

    const TwEnumVal three[] = {{0, "camera"}, {1, "placer"}, {2, "selector"}};
    // Redefining keeps the same id, so currentTool keeps its type while the list of values is
    // replaced.
    EXPECT_EQ(TwDefineEnum("ToolList", three, 3), tools);
    EXPECT_EQ(devbar::findType("ToolList"), tools);
    EXPECT_EQ(devbar::enumValues(tools),
              (std::vector<std::pair<int, std::string>>{{0, "camera"}, {1, "placer"}, {2, "selector"}}));

    // Display order is definition order; an empty list is accepted.
    const TwEnumVal cams[] = {{1, "Overhead"}, {0, "4 DOF"}, {2, "6 DOF"}};
    // Values come back in definition order, not numeric order, so Overhead (1) is first.
    const TwType camType = TwDefineEnum("CameraType", cams, 3);
    EXPECT_NE(camType, tools);
    EXPECT_EQ(devbar::enumValues(camType).front().second, "Overhead");
    // A null list of length 0 is accepted, and defining it again returns the same id.
    const TwType empty = TwDefineEnum("ObjectType", nullptr, 0);
    EXPECT_NE(empty, TW_TYPE_UNDEF);
    EXPECT_TRUE(devbar::enumValues(empty).empty());
    EXPECT_EQ(TwDefineEnum("ObjectType", nullptr, 0), empty);

    // An enum variable is an int32 in memory.
    ASSERT_EQ(devbar::typeSize(tools), sizeof(int32_t));
    const int32_t pick = 2;
    // editVar copies typeSize bytes, the 4 of an int32, through to current.
    EXPECT_TRUE(devbar::editVar(bar, "currentTool", &pick));
    EXPECT_EQ(current, 2);

    const TwStructMember member[] = {{"x", TW_TYPE_FLOAT, 0, ""}};
    // The name is already an enum, so a struct of that name is refused.
    EXPECT_EQ(TwDefineStruct("ToolList", member, 1, 4, nullptr, nullptr), TW_TYPE_UNDEF);  // an enum already
}

// Four floats at offsets 0, 4, 8 and 12; 16 bytes, as the members below expect.
struct V4 {
    float x, y, z, w;
};

TEST_F(DevBarRegistryTest, StructMembersAreAddressableAndChecked) {
    const TwStructMember members[] = {{"x", TW_TYPE_FLOAT, 0, ""},
                                      {"y", TW_TYPE_FLOAT, 4, ""},
                                      {"z", TW_TYPE_FLOAT, 8, ""},
                                      {"w", TW_TYPE_FLOAT, 12, "step=0.5"}};
    const TwType vec4 = TwDefineStruct("Vec4", members, 4, sizeof(V4), nullptr, nullptr);
    ASSERT_NE(vec4, TW_TYPE_UNDEF);
    EXPECT_EQ(devbar::typeSize(vec4), 16u);

    // Offset 14 plus a 4-byte float ends at 18, past the 16-byte struct.
    const TwStructMember outside[] = {{"x", TW_TYPE_FLOAT, 14, ""}};
    EXPECT_EQ(TwDefineStruct("Bad", outside, 1, 16, nullptr, nullptr), TW_TYPE_UNDEF);
    // Two members named x are refused even though their offsets differ.
    const TwStructMember twice[] = {{"x", TW_TYPE_FLOAT, 0, ""}, {"x", TW_TYPE_FLOAT, 4, ""}};
    EXPECT_EQ(TwDefineStruct("Bad", twice, 2, 8, nullptr, nullptr), TW_TYPE_UNDEF);

    V4 v{1, 2, 3, 4};
    TwBar* bar = TwNewBar("b");
    ASSERT_EQ(TwAddVarRW(bar, "pos", vec4, &v, nullptr), 1);
    const float step = 0.02f;
    // A member is addressed as variable.member, and each of the four takes a step.
    for (const char* m : {"pos.x", "pos.y", "pos.z", "pos.w"})
        EXPECT_EQ(TwSetParam(bar, m, "step", TW_PARAM_FLOAT, 1, &step), 1) << m;
    // There is no member q, so the call is refused.
    EXPECT_EQ(TwSetParam(bar, "pos.q", "step", TW_PARAM_FLOAT, 1, &step), 0);
    EXPECT_EQ(setText(bar, "pos.x", "label", "X"), 0);  // members take a step only
    // memberSteps holds one step per member: 4.
    EXPECT_EQ(describe(bar).entries[0].memberSteps.size(), 4u);

    V4 read{};
    // readVar copies the whole 16-byte struct out of v.
    ASSERT_TRUE(devbar::readVar(bar, "pos", &read));
    EXPECT_EQ(read.z, 3);
    const V4 written{5, 6, 7, 8};
    // editVar writes all four floats back, so v.w becomes 8.
    ASSERT_TRUE(devbar::editVar(bar, "pos", &written));
    EXPECT_EQ(v.w, 8);
}

TEST_F(DevBarRegistryTest, GroupsNestAndRefuseCycles) {
    TwBar* bar = TwNewBar("watch");
    float a = 0, b = 0;
    ASSERT_EQ(TwAddVarRW(bar, "var_12_speed", TW_TYPE_FLOAT, &a, nullptr), 1);
    ASSERT_EQ(TwAddVarRW(bar, "var_5_size", TW_TYPE_FLOAT, &b, nullptr), 1);
    // Setting group on a variable makes the group on first mention.
    EXPECT_EQ(setText(bar, "var_12_speed", "group", "obj_12"), 1);
    EXPECT_EQ(setText(bar, "var_5_size", "group", "obj_5"), 1);
    EXPECT_EQ(setText(bar, "obj_12", "label", "player {PlayerComponent}"), 1);
    EXPECT_EQ(setText(bar, "obj_12", "group", "obj_5"), 1);
    // obj_1 is made as a parent with no parent of its own, and its label is its name.
    EXPECT_EQ(setText(bar, "obj_5", "group", "obj_1"), 1);  // a parent made on first mention

    devbar::BarInfo out = describe(bar);
    ASSERT_NE(group(out, "obj_12"), nullptr);
    EXPECT_EQ(group(out, "obj_12")->label, "player {PlayerComponent}");
    EXPECT_EQ(group(out, "obj_12")->parent, "obj_5");
    // A group without a label set shows its own name.
    EXPECT_EQ(group(out, "obj_5")->label, "obj_5");
    ASSERT_NE(group(out, "obj_1"), nullptr);
    EXPECT_EQ(entry(out, "var_12_speed")->group, "obj_12");

    // Any nesting that closes a loop is refused and changes nothing.
    EXPECT_EQ(setText(bar, "obj_1", "group", "obj_12"), 0);
    // A group cannot be its own parent, and obj_5 cannot go under obj_12, which already sits under
    // obj_5.
    EXPECT_EQ(setText(bar, "obj_5", "group", "obj_5"), 0);
    EXPECT_EQ(setText(bar, "obj_5", "group", "obj_12"), 0);
    // The refused calls left obj_1 at the top level.
    EXPECT_EQ(group(describe(bar), "obj_1")->parent, "");
    // A variable is no group, and a group name is no variable.
    EXPECT_EQ(setText(bar, "var_12_speed", "group", "var_5_size"), 0);
    EXPECT_EQ(setText(bar, "obj_12", "group", "var_5_size"), 0);
    // A group's name cannot be taken by a new variable.
    EXPECT_EQ(TwAddVarRW(bar, "obj_5", TW_TYPE_FLOAT, &a, nullptr), 0);
    // Unknown keys on something that is not a variable make no group.
    EXPECT_EQ(setText(bar, "typo", "stepp", "1"), 0);
    EXPECT_EQ(group(describe(bar), "typo"), nullptr);

    // An empty group name moves the variable back to the top level.
    EXPECT_EQ(setText(bar, "var_12_speed", "group", ""), 1);  // back to the top level
    EXPECT_EQ(entry(describe(bar), "var_12_speed")->group, "");

    // Removing all variables also empties the groups.
    ASSERT_EQ(TwRemoveAllVars(bar), 1);
    out = describe(bar);
    EXPECT_TRUE(out.entries.empty());
    EXPECT_TRUE(out.groups.empty());
}

TEST_F(DevBarRegistryTest, ParametersOfBarsAndVariables) {
    TwBar* bar = TwNewBar("watch");
    // With a null var these set the bar's own parameters; "true" is read from text.
    EXPECT_EQ(setText(bar, nullptr, "iconified", "true"), 1);
    const float zero = 0.0f;
    EXPECT_EQ(TwSetParam(bar, nullptr, "refresh", TW_PARAM_FLOAT, 1, &zero), 1);
    const int32_t pos[2] = {10, 20};
    // position takes two int32 values.
    EXPECT_EQ(TwSetParam(bar, nullptr, "position", TW_PARAM_INT32, 2, pos), 1);
    devbar::BarInfo out = describe(bar);
    EXPECT_TRUE(out.iconified);
    EXPECT_EQ(out.refresh, 0.0f);
    EXPECT_TRUE(out.hasPosition);
    EXPECT_EQ(out.position[1], 20);

    struct Bad {
        const char* var;
        const char* key;
        const char* value;
    };
    // Refused: a non-boolean iconified, a negative refresh, a position with one number, the
    // unknown key colour, a color with two numbers, a negative step, a non-boolean readonly, and
    // an unknown key.
    const Bad refused[] = {
        {nullptr, "iconified", "maybe"}, {nullptr, "refresh", "-1"}, {nullptr, "position", "10"},
        {nullptr, "colour", "1 2 3"},    {nullptr, "color", "1 2"},  {"v", "step", "-0.5"},
        {"v", "readonly", "often"},      {"v", "sizzle", "1"},
    };
    float v = 0;
    ASSERT_EQ(TwAddVarRW(bar, "v", TW_TYPE_FLOAT, &v, nullptr), 1);
    for (const Bad& b : refused) {
        EXPECT_EQ(setText(bar, b.var, b.key, b.value), 0) << b.key << "=" << b.value;
        EXPECT_NE(TwGetLastError(), nullptr);
    }

    const float step = 0.02f;
    EXPECT_EQ(TwSetParam(bar, "v", "step", TW_PARAM_FLOAT, 1, &step), 1);
    EXPECT_EQ(setText(bar, "v", "label", "speed"), 1);
    EXPECT_EQ(setText(bar, "v", "readonly", "true"), 1);
    const devbar::BarInfo described = describe(bar);
    const devbar::EntryInfo* e = entry(described, "v");
    EXPECT_FLOAT_EQ(e->step, 0.02f);
    EXPECT_EQ(e->label, "speed");
    EXPECT_TRUE(e->readOnly);
    const float one = 1;
    // A read-only variable refuses editVar and keeps its value, 0.
    EXPECT_FALSE(devbar::editVar(bar, "v", &one));
    EXPECT_EQ(v, 0);
}

TEST_F(DevBarRegistryTest, DefinitionStrings) {
    TwBar* bar = TwNewBar("toolbox");
    // A definition names the bar first, then key=value pairs; values with spaces go in single
    // quotes.
    ASSERT_EQ(TwDefine("toolbox label='Toolbox' color='255 255 255' position='10 10' visible=true iconified=false"), 1);
    devbar::BarInfo out = describe(bar);
    EXPECT_EQ(out.label, "Toolbox");
    EXPECT_TRUE(out.hasColor);
    EXPECT_EQ(out.color[2], 255);
    EXPECT_EQ(out.position[0], 10);
    EXPECT_TRUE(out.visible);
    EXPECT_FALSE(out.iconified);

    float v = 0;
    // A definition string can be passed straight to TwAddVarRW; back quotes also quote a value.
    ASSERT_EQ(TwAddVarRW(bar, "v", TW_TYPE_FLOAT, &v, "label=`map size` step=0.5 group=MapTools"), 1);
    const devbar::BarInfo described = describe(bar);
    const devbar::EntryInfo* e = entry(described, "v");
    EXPECT_EQ(e->label, "map size");
    EXPECT_FLOAT_EQ(e->step, 0.5f);
    EXPECT_EQ(e->group, "MapTools");
    // bar/var addresses a variable; double quotes work too, and a bare readonly with no value
    // turns it on.
    EXPECT_EQ(TwDefine("toolbox/v label=\"x y\" readonly"), 1);
    EXPECT_TRUE(entry(describe(bar), "v")->readOnly);

    TwBar* spaced = TwNewBar("Selected Object");
    // A bar name with spaces is quoted like a value.
    EXPECT_EQ(TwDefine("'Selected Object' size='200 300'"), 1);
    EXPECT_EQ(describe(spaced).size[1], 300);

    const char* refused[] = {
        "nobar label=x",           // no such bar
        "toolbox label='open",     // unterminated quote
        "toolbox wobble=1",        // unknown key
        "toolbox/none label=x",    // no such variable
        "",                        // no bar named
        "toolbox position='a b'",  // not numbers
    };
    for (const char* def : refused)
        EXPECT_EQ(TwDefine(def), 0) << def;
    // A variable whose definition string is broken is not added.
    EXPECT_EQ(TwAddVarRW(bar, "w", TW_TYPE_FLOAT, &v, "step=-1"), 0);
    EXPECT_EQ(entry(describe(bar), "w"), nullptr);
}

// ---- callback variables --------------------------------------------------------------

struct Probe {
    // One Probe per callback variable counts reads and writes; type picks the buffer format that
    // both callbacks use.
    int gets = 0;
    int sets = 0;
    bool b = true;
    int32_t i = -7;
    int64_t l = int64_t(1) << 40;
    float f = 2.5f;
    float q[4] = {0.1f, 0.2f, 0.3f, 0.9f};
    std::string s = "text";
    TwType type = TW_TYPE_UNDEF;
};

// Writes the Probe's value in the variable type's format; a CDSTRING buffer is a char* that
// TwCopyCDStringToLibrary fills.
void getValue(void* value, void* clientData) {
    Probe& p = *static_cast<Probe*>(clientData);
    ++p.gets;
    switch (p.type) {
        case TW_TYPE_BOOLCPP:
            *static_cast<bool*>(value) = p.b;
            break;
        case TW_TYPE_INT32:
            *static_cast<int32_t*>(value) = p.i;
            break;
        case TW_TYPE_INT64:
            *static_cast<int64_t*>(value) = p.l;
            break;
        case TW_TYPE_FLOAT:
            *static_cast<float*>(value) = p.f;
            break;
        case TW_TYPE_QUAT4F:
            std::memcpy(value, p.q, sizeof p.q);
            break;
        case TW_TYPE_CDSTRING:
            TwCopyCDStringToLibrary(static_cast<char**>(value), p.s.c_str());
            break;
        default:
            break;
    }
}

// A CDSTRING value arrives as a pointer to a const char*, which is copied into s.
void setValue(const void* value, void* clientData) {
    Probe& p = *static_cast<Probe*>(clientData);
    ++p.sets;
    switch (p.type) {
        case TW_TYPE_BOOLCPP:
            p.b = *static_cast<const bool*>(value);
            break;
        case TW_TYPE_INT32:
            p.i = *static_cast<const int32_t*>(value);
            break;
        case TW_TYPE_INT64:
            p.l = *static_cast<const int64_t*>(value);
            break;
        case TW_TYPE_FLOAT:
            p.f = *static_cast<const float*>(value);
            break;
        case TW_TYPE_QUAT4F:
            std::memcpy(p.q, value, sizeof p.q);
            break;
        case TW_TYPE_CDSTRING:
            p.s = *static_cast<const char* const*>(value);
            break;
        default:
            break;
    }
}

TEST_F(DevBarRegistryTest, CallbacksSeeTheBufferFormatsOfTheirType) {
    TwBar* bar = TwNewBar("cb");
    const TwType types[] = {TW_TYPE_BOOLCPP, TW_TYPE_INT32,  TW_TYPE_INT64,
                            TW_TYPE_FLOAT,   TW_TYPE_QUAT4F, TW_TYPE_CDSTRING};
    // The vector is sized once and never grows, so the &probes[k] handed to the callbacks stay
    // valid.
    std::vector<Probe> probes(std::size(types));
    for (size_t k = 0; k < std::size(types); ++k) {
        probes[k].type = types[k];
        const std::string name = "v" + std::to_string(k);
        ASSERT_EQ(TwAddVarCB(bar, name.c_str(), types[k], setValue, getValue, &probes[k], nullptr), 1);
    }
    // 16 bytes holds the largest buffer read here, the four floats of a quaternion.
    unsigned char buffer[16] = {};
    std::string text;
    ASSERT_TRUE(devbar::readVar(bar, "v0", buffer));
    EXPECT_TRUE(*reinterpret_cast<bool*>(buffer));
    ASSERT_TRUE(devbar::readVar(bar, "v2", buffer));
    EXPECT_EQ(*reinterpret_cast<int64_t*>(buffer), int64_t(1) << 40);
    ASSERT_TRUE(devbar::readVar(bar, "v4", buffer));
    EXPECT_FLOAT_EQ(reinterpret_cast<float*>(buffer)[3], 0.9f);  // s last
    // A string is read through text, with a null buffer.
    ASSERT_TRUE(devbar::readVar(bar, "v5", nullptr, &text));
    EXPECT_EQ(text, "text");
    probes[5].s.clear();
    ASSERT_TRUE(devbar::readVar(bar, "v5", nullptr, &text));
    EXPECT_EQ(text, "");
    for (const Probe& p : probes)
        EXPECT_EQ(p.sets, 0);  // reading never writes

    const bool no = false;
    const int32_t i = 42;
    const int64_t l = -(int64_t(1) << 35);
    const float f = -1.25f;
    const float q[4] = {0, 0, 0, 1};
    const char* s = "edited";
    // The string is passed as the address of its pointer, the form setValue reads.
    const void* values[] = {&no, &i, &l, &f, q, &s};
    for (size_t k = 0; k < std::size(types); ++k)
        EXPECT_TRUE(devbar::editVar(bar, "v" + std::to_string(k), values[k]));
    EXPECT_FALSE(probes[0].b);
    EXPECT_EQ(probes[1].i, 42);
    EXPECT_EQ(probes[2].l, l);
    EXPECT_EQ(probes[3].f, -1.25f);
    EXPECT_EQ(probes[4].q[3], 1.0f);
    EXPECT_EQ(probes[5].s, "edited");
    for (const Probe& p : probes)
        EXPECT_EQ(p.sets, 1);

    // Without a set callback the variable is read-only.
    Probe ro;
    ro.type = TW_TYPE_FLOAT;
    // With a null set callback the variable is read-only, and readonly=false cannot undo that.
    ASSERT_EQ(TwAddVarCB(bar, "ro", TW_TYPE_FLOAT, nullptr, getValue, &ro, nullptr), 1);
    EXPECT_FALSE(devbar::editVar(bar, "ro", &f));
    EXPECT_EQ(TwSetParam(bar, "ro", "readonly", TW_PARAM_CSTRING, 1, "false"), 0);
    // A get callback is required, so the add is refused.
    EXPECT_EQ(TwAddVarCB(bar, "noget", TW_TYPE_FLOAT, setValue, nullptr, &ro, nullptr), 0);
}

// A set callback that clears its own bar (as the object selector does when
// it deletes the selection) must not pull the variable away under the call.
TwBar* clearedBar = nullptr;
// Removes every variable and deletes the bar from inside its own set callback.
void clearOwnBar(const void*, void* clientData) {
    ++*static_cast<int*>(clientData);
    TwRemoveAllVars(clearedBar);
    TwDeleteBar(clearedBar);
}
// Leaves the buffer untouched; this test only needs the set side.
void getNothing(void*, void*) {}

TEST_F(DevBarRegistryTest, CallbacksMayRemoveTheirOwnVariableAndBar) {
    clearedBar = TwNewBar("selected");
    int calls = 0;
    ASSERT_EQ(TwAddVarCB(clearedBar, "x", TW_TYPE_INT32, clearOwnBar, getNothing, &calls, nullptr), 1);
    const int32_t one = 1;
    // The edit still reports success although the bar is deleted during the call.
    EXPECT_TRUE(devbar::editVar(clearedBar, "x", &one));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(devbar::findBar("selected"), nullptr);
    // After the call the handle is stale, so the same edit is refused.
    EXPECT_FALSE(devbar::editVar(clearedBar, "x", &one));
}

}  // namespace
