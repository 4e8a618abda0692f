// The global configuration: its defaults and its reflected properties, as the
// configuration script and the console set them.

#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/PropertyDesc.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The boolean switches of GlobalConfigSystem that the tests walk over; each entry is passed as a
// property name to getPropertyValue and setPropertyValue, so a misspelt entry fails the ASSERT on
// the returned code rather than being skipped.
const char* const switches[] = {
    "debugDrawEnabled",
    "debugDrawTransformAxesEnabled",
    "debugDrawPathInfoEnabled",
    "debugDrawFlockInfoEnabled",
    "debugDrawSteerInfoEnabled",
    "debugDrawHitBoxes",
    "debugDrawLightVolumes",
    "debugDrawPathfindingData",
    "debugDrawGridsEnabled",
    "consoleEnabled",
    "debugFlowFieldInfluenceInfoEnabled",
    "debugDrawSystemsOnly",
    "debugDrawViewerFrustums",
    "debugDrawPartitioningGrid",
};

// Turns a literal into the String that the property calls take; every caller in this file passes a
// string literal.
String name(const char* text) {
    return String::fromStaticCString(text);
}

// Every test gets a registry bootstrapped before it and shut down after it, so each test starts
// with the systems' defaults; the ASSERT stops a test whose bootstrap left no registry.
class GlobalConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemSystem::bootstrap();
        ASSERT_NE(SystemSystem::getInstance(), nullptr);
    }
    void TearDown() override { SystemSystem::shutdown(); }
};

TEST_F(GlobalConfigTest, EverySwitchStartsOffAndReadsAsABool) {
    GlobalConfigSystem& config = *getSystemDeref<GlobalConfigSystem>();
    for (const char* s : switches) {
        SCOPED_TRACE(s);
        // getPropertyValue answers an ErrorReturn: its code is checked before the value's type and
        // contents are read.
        ErrorReturn<Variant> v = config.getPropertyValue(name(s));
        ASSERT_TRUE(v.code.succeeded());
        EXPECT_EQ(v.value.getType(), Variant::VT_BOOL);
        EXPECT_FALSE(v.value.get<bool>().value);
    }
    ErrorReturn<Variant> ambient = config.getPropertyValue(name("defaultSceneAmbient"));
    ASSERT_TRUE(ambient.code.succeeded());
    EXPECT_EQ(ambient.value.getType(), Variant::VT_FLOAT);
    EXPECT_EQ(ambient.value.get<float>().value, 0.2f);
    EXPECT_FALSE(config.getConsoleEnabled());
    EXPECT_FALSE(config.getDebugDrawEnabled());

    // Every one of the fifteen is a property both readable and writable (the
    // class's other properties, "type" and "typedHandle", only read; those
    // inherited from Object, such as "name", belong to every object).
    std::set<std::string> expected(std::begin(switches), std::end(switches));
    expected.insert("defaultSceneAmbient");
    std::set<std::string> readWrite;
    // Keeps properties that have both a getter and a setter and whose getter's qualified name
    // starts with "GlobalConfigSystem::"; rfind(prefix, 0) == 0 is a prefix test, not a search.
    for (const PropertyDesc& p : config.getType()->getPropertyList())
        if (p.getGetter() && p.getSetter() &&
            std::string(p.getGetter()->getQualifiedName().toCString()).rfind("GlobalConfigSystem::", 0) == 0)
            readWrite.insert(p.getName().toCString());
    // Compared as sets, so a read-write property added to the class or dropped from it fails here
    // until the list above and the extra insert agree with it.
    EXPECT_EQ(readWrite, expected);
}

TEST_F(GlobalConfigTest, EachPropertySetsItsOwnFieldOnly) {
    GlobalConfigSystem& config = *getSystemDeref<GlobalConfigSystem>();
    for (const char* s : switches) {
        SCOPED_TRACE(s);
        // One switch turned on, then all fourteen read back: exactly one must be true, which
        // catches two properties that share a field or a setter.
        ASSERT_TRUE(config.setPropertyValue(name(s), Variant(true)).succeeded());
        int on = 0;
        for (const char* other : switches)
            on += config.getPropertyValue(name(other)).value.get<bool>().value ? 1 : 0;
        EXPECT_EQ(on, 1);
        EXPECT_TRUE(config.getPropertyValue(name(s)).value.get<bool>().value);
        // Turned off again so that the next iteration's count of one comes only from its own
        // switch.
        config.setPropertyValue(name(s), Variant(false));
    }
    ASSERT_TRUE(config.setPropertyValue(name("defaultSceneAmbient"), Variant(0.5f)).succeeded());
    EXPECT_EQ(config.getDefaultSceneAmbient(), 0.5f);

    ASSERT_TRUE(config.setPropertyValue(name("consoleEnabled"), Variant(true)).succeeded());
    // Read through a fresh registry lookup, which shows that the write landed on the instance the
    // registry hands out.
    EXPECT_TRUE(getSystemDeref<GlobalConfigSystem>()->getConsoleEnabled());
}

// A configurator that sets consoleEnabled on whatever system it is given and always reports
// success; on a system without that property the set's result is ignored.
bool enableConsole(const Handle<Object>& system, String&) {
    if (Object* obj = system.lookup().get())
        obj->setPropertyValue(name("consoleEnabled"), Variant(true));
    return true;
}

// The configurator is in place before GlobalConfigSystem is first requested, so it runs as that
// system is built and the first read already sees true; the previous configurator is put back
// afterwards.
TEST_F(GlobalConfigTest, TheConfigurationScriptSetsSwitchesBeforeFirstUse) {
    SystemSystem::SystemConfigurator previous = SystemSystem::setSystemConfigurator(&enableConsole);
    EXPECT_TRUE(getSystemDeref<GlobalConfigSystem>()->getConsoleEnabled());
    SystemSystem::setSystemConfigurator(previous);
}

}  // namespace
