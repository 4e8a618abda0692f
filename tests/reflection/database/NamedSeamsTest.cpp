// The calls that the engine still makes by name (a member, a property or a
// class named in a string and found in the reflection database), checked
// against the real database: every name must exist, on the class the game
// puts there, with the signature the caller relies on. The sources are
// scanned for such calls, so a new one that is not listed here fails too.
// Partners that are reached through interfaces need no entry: the compiler
// checks those.

#include "support/LevelTestSupport.h"
#include "support/SourceTree.h"

#include "core/level/AbstractManager.h"
#include "core/level/Coordinator.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a name must be in the database.
struct Expect {
    enum Kind { MEMBER, CLASS } kind;
    const char* className;
    // MEMBER: the parameter types after the receiver, as declared.
    std::vector<std::string> params;
    // CLASS: a class it must be or derive from.
    const char* base = nullptr;
};

Expect member(const char* className, std::vector<std::string> params = {}) {
    return Expect{Expect::MEMBER, className, std::move(params)};
}
Expect isA(const char* className, const char* base) {
    return Expect{Expect::CLASS, className, {}, base};
}

// One call by name: the source file below src/, the name in its string, and
// what it must be.
struct Seam {
    const char* file;
    const char* name;
    Expect expect;
};

// Every call by name below the developer tools. Why each stays a name:
// - the door's "sound" sibling is the audio layer's component, one layer
//   down; the tests record the sounds a door asks for through a stand-in of
//   the same member;
// - message handlers and per-frame updaters are members bound to their own
//   object by name (the post office and the level's schedule call them), and
//   so is a console command's callable;
// - systems, asset loaders, managers and the built-in trees' actions are
//   classes created or found by their registered name;
// - the persistent state records calls by name to replay them on later loads.
const std::vector<Seam>& seams() {
    static const std::vector<Seam> table = {
        {"physics/bodies/DoorPhysics.cpp", "playSoundEffect", member("SoundComponent", {"String"})},

        {"game/player/PlayerComponent.cpp", "handleKeyMessage",
         member("PlayerComponent", {"const ReflectorPtr&", "int32_t"})},
        {"game/player/PlayerComponent.cpp", "handleMouseMessage",
         member("PlayerComponent", {"const ReflectorPtr&", "float", "float"})},
        {"game/player/PlayerComponent.cpp", "handleMouseClick",
         member("PlayerComponent", {"const ReflectorPtr&", "uint32_t", "float", "float"})},
        {"physics/bodies/ForceTest.cpp", "handleKeyMessage", member("ForceTest", {"const ReflectorPtr&", "int32_t"})},
        {"render/components/PresentationComponent.cpp", "handleKeyDownMessage",
         member("PresentationComponent", {"const ReflectorPtr&", "unsigned"})},
        {"render/device/GraphicsSystem2.cpp", "beginFrame", member("GraphicsSystem2")},
        {"render/device/GraphicsSystem2.cpp", "endFrame", member("GraphicsSystem2")},
        {"render/device/GraphicsSystem2.cpp", "present", member("GraphicsSystem2")},
        {"core/window/WindowSystem2.cpp", "constrainCursorIfNeeded", member("WindowSystem2")},
        {"physics/bodies/PlayerPhysics.cpp", "setInvert", member("PlayerPhysics", {"String"})},

        {"core/window/WindowSystem2.cpp", "GraphicsAdapterSystem", isA("GraphicsAdapterSystem", "System")},
        {"render/components/LightComponent.cpp", "MeshAssetLoader", isA("MeshAssetLoader", "AssetLoader")},
        {"render/components/LightComponent.cpp", "TextureAssetLoader", isA("TextureAssetLoader", "AssetLoader")},
        {"render/text/FontAsset.cpp", "TextureAssetLoader", isA("TextureAssetLoader", "AssetLoader")},
        {"core/level/Coordinator.cpp", "GraphicsManager2", isA("GraphicsManager2", "AbstractManager")},
        {"core/level/Coordinator.cpp", "NullManager", isA("NullManager", "AbstractManager")},
        {"core/object/Object.cpp", "PersistentStateComponent", isA("PersistentStateComponent", "Object")},
        {"ai/bt/BTLib.cpp", "ActPlaySounds", isA("ActPlaySounds", "Action")},
        {"ai/bt/BTLib.cpp", "ActTakeFootstep", isA("ActTakeFootstep", "Action")},
        {"ai/bt/BTLib.cpp", "ActFlashlightFlicker", isA("ActFlashlightFlicker", "Action")},
        {"ai/bt/BTLib.cpp", "ActFlashlightOn", isA("ActFlashlightOn", "Action")},
        {"ai/bt/BTLib.cpp", "ActEquipmentBob", isA("ActEquipmentBob", "Action")},
        {"ai/bt/BTLib.cpp", "ActPlayerHeadbob", isA("ActPlayerHeadbob", "Action")},
        {"ai/bt/BTLib.cpp", "ActPlayerCrouch", isA("ActPlayerCrouch", "Action")},
        {"ai/bt/BTLib.cpp", "ActPlayerLean", isA("ActPlayerLean", "Action")},
        {"ai/bt/BTLib.cpp", "ActDisplayHUD", isA("ActDisplayHUD", "Action")},
        {"ai/bt/BTLib.cpp", "ActBlobSounds", isA("ActBlobSounds", "Action")},
        {"ai/bt/BTLib.cpp", "ActUpdateBatteryMeter", isA("ActUpdateBatteryMeter", "Action")},

        {"game/events/ObjectSpawner.cpp", "murder", member("Entity")},
        {"game/player/FlashlightMount.cpp", "murder", member("Entity")},
        {"physics/triggers/EventTriggerVolume.cpp", "murder", member("Entity")},
    };
    return table;
}

// ---- checking one name against the database -------------------------------------

std::string squeeze(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

// The parameter types of a declaration's argument text, "(const String &a,
// int b=0) const" -> {"constString&", "int"}.
std::vector<std::string> paramTypes(const std::string& argsstring) {
    std::vector<std::string> types;
    const size_t open = argsstring.find('(');
    if (open == std::string::npos)
        return types;
    int depth = 0;
    std::string current;
    size_t i = open + 1;
    auto flush = [&] {
        std::string p = current.substr(0, current.find('='));
        while (!p.empty() && p.back() == ' ')
            p.pop_back();
        std::smatch m;
        static const std::regex named(R"re(^(.*[\s&*>])([A-Za-z_]\w*)$)re");
        if (std::regex_match(p, m, named) && m[1].str().find_first_not_of(" \t") != std::string::npos)
            p = m[1].str();
        if (!squeeze(p).empty() && squeeze(p) != "void")
            types.push_back(squeeze(p));
        current.clear();
    };
    for (; i < argsstring.size(); ++i) {
        const char c = argsstring[i];
        if (c == '<' || c == '(')
            ++depth;
        if (c == '>' || (c == ')' && depth > 0))
            --depth;
        else if (c == ')' && depth == 0)
            break;
        if (c == ',' && depth == 0)
            flush();
        else
            current += c;
    }
    flush();
    return types;
}

// Empty when `expect` holds in the database, else what is wrong.
std::string check(const char* name, const Expect& expect) {
    const ReflectorPtr type = Reflection().getType(String::copyFrom(expect.className));
    if (!type || type->getKind() != IReflectedThing::CLASS)
        return std::string("no class ") + expect.className;
    if (expect.kind == Expect::CLASS) {
        const ReflectorPtr base = Reflection().getType(String::copyFrom(expect.base));
        if (!base || !type->isSubclassOf(base))
            return std::string(expect.className) + " is no " + expect.base;
        return std::string();
    }
    const ReflectorPtr fn = type->getMember(String::copyFrom(name));
    if (!fn || fn->getKind() != IReflectedThing::FUNCTION)
        return std::string(expect.className) + " has no member function " + name;
    const DoxyElement* record = dynamic_cast<const DoxyElement*>(fn.get());
    if (!record || !record->function_invoker)
        return std::string(expect.className) + "::" + name + " cannot be called through the database";
    std::vector<std::string> wanted;
    for (const std::string& p : expect.params)
        wanted.push_back(squeeze(p));
    const std::vector<std::string> actual = paramTypes(record->argsstring);
    if (actual != wanted || fn->getArgCount() != wanted.size() + 1) {
        std::ostringstream os;
        os << expect.className << "::" << name << " is declared " << record->argsstring;
        return os.str();
    }
    return std::string();
}

// ---- finding the calls by name in the sources --------------------------------------

// Each form of call that takes a member or class name as a string.
const std::vector<std::regex>& callForms() {
    static const std::vector<std::regex> forms = {
        std::regex(R"re(callMember\([^;]*"(\w+)"_s)re"),
        std::regex(R"re(\bbind\("(\w+)"_s\))re"),
        std::regex(R"re(getMember\("(\w+)"_s)re"),
        std::regex(R"re((?:getType|getSystem)\("(\w+)"_s)re"),
        std::regex(R"re(requestAsset\("(\w+)")re"),
        std::regex(R"re((?:set|get)PropertyValue\("(\w+)"_s)re"),
        std::regex(R"re((?:setProperty|getProperty)\([^;]*"(\w+)"_s)re"),
        std::regex(R"re(createActionLeaf\("(\w+)"\))re"),
        std::regex(R"re(addToPersistentState\w*\("(\w+)"_s)re"),
    };
    return forms;
}

// (file below src/, name) of every call by name in the layers below the
// developer tools. The tools are the top layer: nothing above them can be
// reached by name, and the members they set (transforms, hit boxes) are
// chosen by the editor's user.
std::set<std::pair<std::string, std::string>> callsInSources() {
    std::set<std::pair<std::string, std::string>> found;
    const std::filesystem::path src = std::filesystem::path(sourceTreeRoot()) / "src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string rel = std::filesystem::relative(entry.path(), src).generic_string();
        if (entry.path().extension() != ".cpp" || rel.rfind("tools/", 0) == 0 || rel.rfind("reflection/", 0) == 0)
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string code = text.str();
        for (const std::regex& form : callForms())
            for (std::sregex_iterator it(code.begin(), code.end(), form), end; it != end; ++it)
                found.emplace(rel, (*it)[1].str());
    }
    return found;
}

TEST(NamedSeamsTest, EveryCallByNameIsListedAndNothingListedIsGone) {
    const auto found = callsInSources();
    ASSERT_FALSE(found.empty());
    std::set<std::pair<std::string, std::string>> listed;
    for (const Seam& s : seams())
        listed.emplace(s.file, s.name);
    for (const auto& call : found)
        EXPECT_TRUE(listed.count(call)) << call.first << " calls \"" << call.second
                                        << "\" by name: list it in this test with what it must be";
    for (const auto& entry : listed)
        EXPECT_TRUE(found.count(entry)) << entry.first << " no longer calls \"" << entry.second << "\"";
}

TEST(NamedSeamsTest, EveryListedNameExistsWithItsSignature) {
    for (const Seam& s : seams())
        EXPECT_EQ(check(s.name, s.expect), "") << s.file << ": \"" << s.name << "\"";
}

TEST(NamedSeamsTest, AWrongNameOrSignatureIsCaught) {
    // The faults this test is for: a member the class does not have (a
    // "count" property read where only getCount exists), a signature that
    // changed, a class that is not what the caller takes it for.
    EXPECT_EQ(check("setCount", member("InteractCounterComponent", {"int32_t"})),
              "InteractCounterComponent has no member function setCount");
    EXPECT_EQ(check("getCrouched", member("PlayerComponent")), "PlayerComponent has no member function getCrouched");
    EXPECT_NE(check("playSoundEffect", member("SoundComponent", {"String", "float"})), "");
    EXPECT_NE(check("handleKeyMessage", member("PlayerComponent", {"const ReflectorPtr&", "float"})), "");
    EXPECT_EQ(check("x", isA("SoundComponent", "AbstractManager")), "SoundComponent is no AbstractManager");
    EXPECT_EQ(check("x", isA("NoSuchLoader", "AssetLoader")), "no class NoSuchLoader");
    // The argument texts the check reads.
    EXPECT_EQ(paramTypes("(const ReflectorPtr &messageType, int32_t key)"),
              (std::vector<std::string>{"constReflectorPtr&", "int32_t"}));
    EXPECT_EQ(paramTypes("(Handle< PhysicsComponent > phys, bool open=true) const"),
              (std::vector<std::string>{"Handle<PhysicsComponent>", "bool"}));
    EXPECT_EQ(paramTypes("()"), std::vector<std::string>());
}

// The level's manager registry names its manager classes and the members
// its schedule calls on them each frame.
class NamedSeamsLevelTest : public leveltest::LevelTest {};

TEST_F(NamedSeamsLevelTest, EveryRegisteredManagerAndUpdaterExists) {
    const Coordinator::ManagerClassMap& registry = leveltest::get(level)->getManagerClasses();
    ASSERT_GT(registry.size(), 30u);
    for (const auto& [key, desc] : registry) {
        ASSERT_TRUE(desc.type) << key.toCString();
        EXPECT_TRUE(desc.type->isSubclassOf(ReflectorPtr(AbstractManager::staticType))) << key.toCString();
        for (const Coordinator::ManagerUpdateDesc& u : desc.updaters) {
            const std::string className = desc.type->getName().toCString();
            EXPECT_EQ(check(u.method_name.toCString(), member(className.c_str())), "") << key.toCString();
        }
    }
}

}  // namespace
