// Properties derived from get and set members.

#include "support/ReflectionTestClasses.h"
#include "support/TestHelpers.h"

#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/PropertyDesc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testhelpers::literal;

// Keeps the list's order so tests compare both the names and their sequence.
std::vector<std::string> names(const IReflectedThing::PropertyList& list) {
    std::vector<std::string> out;
    for (const PropertyDesc& p : list)
        out.push_back(std::string(p.getName().view()));
    return out;
}

class ReflectionPropertyTest : public ::testing::Test {
protected:
    void SetUp() override { bindReflectionTestRecords(); }
};

TEST_F(ReflectionPropertyTest, ObjectHasItsSixPropertiesInOrder) {
    // Object's first three properties have only getters; the last three also have setters, checked
    // by index.
    IReflectedThing::PropertyList list = Object::staticType->getPropertyList();
    EXPECT_EQ(names(list), (std::vector<std::string>{"type", "typedHandle", "handle", "parent", "name", "pattern"}));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_TRUE(list[i].getGetter()) << i;
        EXPECT_EQ(static_cast<bool>(list[i].getSetter()), i >= 3) << i;
    }
}

TEST_F(ReflectionPropertyTest, OnlyCallableGettersOfOneAndSettersOfTwoArgumentsCount) {
    // Properties come from the class's get and set members, not from its variables.
    std::vector<std::string> found = names(RtBase::staticType->getPropertyList());
    // Own members first, then Object's; "type" and "typedHandle" are the
    // class's own getters.
    EXPECT_EQ(found, (std::vector<std::string>{"type", "typedHandle", "value", "mode", "handle", "parent", "name",
                                               "pattern"}));
    ErrorReturn<PropertyDesc> type = RtBase::staticType->getProperty(literal("type"));
    // The getter is the RtBase record itself, not Object's getType record of the same name.
    EXPECT_EQ(type.value.getGetter().get(), &rtRecord("RtBase::getType"));
}

TEST_F(ReflectionPropertyTest, TheLastSetterOfAPropertyIsKept) {
    // rtRecord("RtBase::setValue") is the first overload's record and the next record in memory is
    // the second, so + 1 checks that the later setter replaced the earlier.
    ErrorReturn<PropertyDesc> value = RtBase::staticType->getProperty(literal("value"));
    ASSERT_EQ(value.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(value.value.getSetter().get(), &rtRecord("RtBase::setValue") + 1);  // the (double) overload
    EXPECT_EQ(value.value.getGetter().get(), &rtRecord("RtBase::getValue"));

    // Through Object's property access: 3 goes to setValue(double).
    Handle<RtBase> h = rtMake<RtBase>();
    RtBase* obj = h.lookup().get();
    // Reading back through the getter gives 300, which is what the (double) setter stored, not the
    // argument 3.
    EXPECT_TRUE(obj->setPropertyValue(literal("value"), Variant(3)).succeeded());
    EXPECT_EQ(obj->value, 300);
    ErrorReturn<Variant> read = obj->getPropertyValue(literal("value"));
    EXPECT_EQ(read.value.get<int32_t>().value, 300);
    // "handle" has no setter, so writing it fails; property names are matched case-sensitively, so
    // "Value" is not found.
    EXPECT_EQ(obj->setPropertyValue(literal("handle"), Variant(1)).getCode(), ErrorCode::PROPERTY_NOT_WRITABLE);
    EXPECT_EQ(obj->getPropertyValue(literal("Value")).code.getCode(), ErrorCode::NO_SUCH_PROPERTY);
    // This object is made in the test rather than the fixture, so the test frees it itself.
    obj->murder();
    cremateDeadObjects();
}

TEST_F(ReflectionPropertyTest, UnknownNamesAnswerNoSuchPropertyWithAnEmptyDescription) {
    // Wrong case, empty and other names that no get or set member yields all fail; the failure
    // still carries a default description with no name, getter or setter.
    for (const char* name : {"Value", "", "scaled", "default", "hidden", "count", "stuff", "secret"}) {
        ErrorReturn<PropertyDesc> p = RtBase::staticType->getProperty(literal(name));
        EXPECT_EQ(p.code.getCode(), ErrorCode::NO_SUCH_PROPERTY) << name;
        EXPECT_TRUE(p.value.getName().empty()) << name;
        EXPECT_FALSE(p.value.getGetter()) << name;
        EXPECT_FALSE(p.value.getSetter()) << name;
    }
    // A record without members has no properties, and finds none each time.
    EXPECT_TRUE(rtRecord("RtBase::add").getPropertyList().empty());
    EXPECT_EQ(rtRecord("RtBase::add").getProperty(literal("x")).code.getCode(), ErrorCode::NO_SUCH_PROPERTY);
}

TEST_F(ReflectionPropertyTest, DescriptionsAreSeparateCopies) {
    // Each lookup builds its own description: clearing a's getter affects neither b nor later
    // lookups on the class.
    ErrorReturn<PropertyDesc> a = RtBase::staticType->getProperty(literal("mode"));
    ErrorReturn<PropertyDesc> b = RtBase::staticType->getProperty(literal("mode"));
    EXPECT_EQ(a.value.getGetter(), b.value.getGetter());
    a.value.setGetter(ReflectorPtr());
    EXPECT_TRUE(RtBase::staticType->getProperty(literal("mode")).value.getGetter());
    EXPECT_EQ(b.value.toString().view(), "<property mode>");
}

TEST(PropertyDescTest, HoldsOneReferenceOnEachFunction) {
    // RtCountingThing counts the references held on it, so each step can check what a description
    // holds.
    RtCountingThing getter, setter, replacement;
    {
        PropertyDesc desc(literal("p"), ReflectorPtr(&getter), ReflectorPtr(&setter));
        EXPECT_EQ(getter.held(), 1);
        EXPECT_EQ(setter.held(), 1);
        {
            // A copy takes its own reference on both functions and gives them back when it goes.
            PropertyDesc copy(desc);
            EXPECT_EQ(getter.held(), 2);
            EXPECT_EQ(setter.held(), 2);
        }
        // Replacing the setter releases the old one completely and holds the new one once.
        desc.setSetter(ReflectorPtr(&replacement));
        EXPECT_EQ(setter.held(), 0);
        EXPECT_EQ(replacement.held(), 1);
        // Setting the getter to the one already held must not release it first, or the count could
        // drop to zero and the thing be lost.
        desc.setGetter(desc.getGetter());  // the same thing again
        EXPECT_EQ(getter.held(), 1);
    }
    EXPECT_EQ(getter.held(), 0);
    EXPECT_EQ(replacement.held(), 0);
}

}  // namespace
