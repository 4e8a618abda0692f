#include "support/ObjectTestSupport.h"
#include "support/ReflectionTestClasses.h"

#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

#include <regex>

using namespace objtest;

namespace {

class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        bindReflectionTestRecords();
        events().clear();
    }
    void TearDown() override {
        setCurrentLevelResolver(nullptr);
        setSystemRegistryResolver(nullptr);
        setEditedPropertyRecorder(nullptr);
        setPersistentCallRecorder(nullptr);
        cremateDeadObjects();
        events().clear();
    }
};

TEST_F(Objects, FreshObjectAndItsGeneratedName) {
    Handle<Object> h = up(make());
    Object& obj = deref(h);
    EXPECT_FALSE(obj.getParent().isValid());
    EXPECT_TRUE(obj.getChildren().empty());
    EXPECT_FALSE(obj.isDying());
    EXPECT_TRUE(obj.getPattern().isNull());  // None

    // Class name, every hex digit of the address, the time in hex.
    std::regex generated("unnamed__Object_0x[0-9A-F]{16}_[0-9a-f]+");
    std::string first = obj.getName().toCString();
    EXPECT_TRUE(std::regex_match(first, generated)) << first;
    EXPECT_EQ(obj.getName().toCString(), first);  // generated once, then kept

    obj.setName("named"_s);
    EXPECT_STREQ(obj.getName().toCString(), "named");
    String same = String::copyFrom("named");
    obj.setName(same);
    EXPECT_STREQ(obj.getName().toCString(), "named");
    obj.setName(String());
    EXPECT_TRUE(std::regex_match(std::string(obj.getName().toCString()), generated));

    // A class with a record of its own shows its record's name.
    Handle<RtBase> rt = rtMake<RtBase>();
    EXPECT_EQ(std::string(rt.lookup()->getName().toCString()).rfind("unnamed__RtBase_0x", 0), 0u);
    cleanUp({h, up(rt)});
}

TEST_F(Objects, TextForm) {
    Handle<Object> h = up(make("thing"));
    std::string text = deref(h).toString().toCString();
    EXPECT_TRUE(std::regex_match(text, std::regex("<thing: CLASS Object instance at 0x[0-9A-F]{16}>"))) << text;
    cleanUp({h});
}

TEST_F(Objects, SetParentMovesTheObjectAndNotifiesItsSubtreeOnce) {
    Handle<Object> a = up(make("A"));
    Handle<Object> b = up(make("B"));
    Handle<Object> x = up(make("X", a));
    Handle<Object> y = up(make("Y", a));
    Handle<Object> xc = up(make("XC", x));
    events().clear();

    deref(x).setParent(b);
    EXPECT_EQ(deref(a).getChildren(), Object::ChildList({y}));
    EXPECT_EQ(deref(b).getChildren(), Object::ChildList({x}));
    EXPECT_EQ(deref(x).getParent(), b);
    std::vector<std::string> expected = {"moved X by X from A", "moved XC by X from A"};
    EXPECT_EQ(events(), expected);

    // The same parent again: nothing happens, nothing is told.
    events().clear();
    deref(x).setParent(b);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(deref(b).getChildren().size(), 1u);

    // A parent that does not resolve is refused: the object stays where it
    // was (it would otherwise belong to no tree).
    Handle<Object> gone = up(make("gone"));
    deref(gone).murder();
    cremateDeadObjects();
    Handle<Object> before = deref(y).getParent();
    deref(y).setParent(gone);
    EXPECT_EQ(deref(y).getParent(), before);
    cleanUp({a, b, y});
}

TEST_F(Objects, SetParentRefusesToMakeACycle) {
    Handle<Object> top = up(make("top"));
    Handle<Object> mid = up(make("mid", top));
    Handle<Object> leaf = up(make("leaf", mid));
    events().clear();
    LogCapture log;

    deref(top).setParent(leaf);  // below its own grandchild
    deref(mid).setParent(mid);   // below itself
    EXPECT_FALSE(deref(top).getParent().isValid());
    EXPECT_EQ(deref(mid).getParent(), top);
    EXPECT_EQ(deref(top).getChildren(), Object::ChildList({mid}));
    EXPECT_EQ(deref(mid).getChildren(), Object::ChildList({leaf}));
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(log.contains("own ancestor"));
    cleanUp({top});
}

TEST_F(Objects, PathLookup) {
    // root
    //   a          (first child named "a")
    //     b
    //   a          (second "a")
    //   sib
    //   <unnamed>
    Handle<Object> root = up(make("root"));
    Handle<Object> a = up(make("a", root));
    Handle<Object> b = up(make("b", a));
    Handle<Object> a2 = up(make("a", root));
    Handle<Object> sib = up(make("sib", root));
    Handle<Object> unnamed = up(make(nullptr, root));
    std::string unnamedName = nameOf(unnamed);  // generated on demand, then matched like any name

    struct Case {
        Handle<Object> from;
        std::string path;
        Handle<Object> expected;
    };
    const Case cases[] = {
        {root, "", root},
        {root, ".", root},
        {root, "a", a},  // the child attached first wins
        {root, "a/b", b},
        {root, "a//b", b},
        {root, "/a/b/", b},
        {root, "./a/./b", b},
        {b, "..", a},
        {b, "../..", root},
        {b, "../../sib", sib},
        {a, "../a", a},
        {root, "..", Handle<Object>()},
        {root, "missing/b", Handle<Object>()},
        {root, "a/missing", Handle<Object>()},
        {root, "A", Handle<Object>()},  // case-sensitive
        {root, unnamedName, unnamed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deref(c.from).getDescendantByPath(String::copyFrom(c.path)), c.expected) << c.path;
    EXPECT_EQ(deref(root).getChild("a"_s), a);
    EXPECT_NE(a, a2);

    // getObjectByPath: relative, and rooted at the level and system registry.
    EXPECT_EQ(getObjectByPath("a/b"_s, root), b);
    EXPECT_FALSE(getObjectByPath("a/b"_s).isValid());   // no start
    EXPECT_FALSE(getObjectByPath("c:/a"_s).isValid());  // no level yet
    EXPECT_FALSE(getObjectByPath("s:/"_s).isValid());   // no registry yet

    static Handle<Object> level, registry;
    level = root;
    registry = a;
    setCurrentLevelResolver([] { return level; });
    setSystemRegistryResolver([] { return registry; });
    EXPECT_EQ(getObjectByPath("c:/"_s), root);
    EXPECT_EQ(getObjectByPath("c:/a/b"_s, sib), b);
    EXPECT_EQ(getObjectByPath("s:/"_s), a);
    EXPECT_EQ(getObjectByPath("s:/b"_s), b);
    // The prefixes are lower case only; otherwise the path is relative.
    EXPECT_FALSE(getObjectByPath("C:/a"_s, root).isValid());
    cleanUp({root});
}

TEST_F(Objects, AncestorOfType) {
    Handle<RtBase> base = rtMake<RtBase>();
    Handle<Object> mid = up(make("mid", up(base)));
    Handle<RtDerived> derived = rtMake<RtDerived>();
    derived.lookup()->setParent(mid);
    const Object& leaf = *derived.lookup();

    // The object itself counts; the nearest match wins; classes derive.
    EXPECT_EQ(leaf.getAncestorOfType(RtDerived::staticType), up(derived));
    EXPECT_EQ(leaf.getAncestorOfType(RtBase::staticType), up(derived));
    EXPECT_EQ(deref(mid).getAncestorOfType(RtBase::staticType), up(base));
    EXPECT_FALSE(deref(mid).getAncestorOfType(RtOther::staticType).isValid());
    EXPECT_FALSE(leaf.getAncestorOfType(ReflectorPtr()).isValid());

    EXPECT_EQ(leaf.getAncestorOfType("RtBase"_s), up(derived));
    EXPECT_EQ(deref(mid).getAncestorOfType("RtBase"_s), up(base));
    EXPECT_FALSE(leaf.getAncestorOfType("NoSuchClass"_s).isValid());

    EXPECT_EQ(leaf.getAncestorOfType<RtBase>(), unchecked_handle_cast<RtBase>(derived));
    EXPECT_EQ(deref(mid).getAncestorOfType<RtBase>(), base);
    EXPECT_FALSE(deref(mid).getAncestorOfType<RtOther>().isValid());
    cleanUp({up(base)});
}

TEST_F(Objects, PropertiesGoThroughTheClassRecord) {
    Handle<RtBase> h = rtMake<RtBase>();
    RtBase& obj = *h.lookup();
    obj.value = 7;

    ErrorReturn<Variant> got = obj.getPropertyValue("value"_s);
    ASSERT_TRUE(got.code.succeeded());
    EXPECT_EQ(got.value.get<int32_t>().value, 7);

    // The property keeps the last setter of its name (the double one, x100).
    EXPECT_TRUE(obj.setPropertyValue("value"_s, Variant(3)).succeeded());
    EXPECT_EQ(obj.value, 300);

    EXPECT_EQ(obj.getPropertyValue("nothing"_s).code.getCode(), ErrorCode::NO_SUCH_PROPERTY);
    EXPECT_EQ(obj.setPropertyValue("nothing"_s, Variant(1)).getCode(), ErrorCode::NO_SUCH_PROPERTY);
    // "type" has a getter (getType) and no setter.
    EXPECT_TRUE(obj.getPropertyValue("type"_s).code.succeeded());
    EXPECT_EQ(obj.setPropertyValue("type"_s, Variant(1)).getCode(), ErrorCode::PROPERTY_NOT_WRITABLE);
    // The setter's own failure comes back unchanged.
    ErrorCode wrongType = obj.setPropertyValue("value"_s, Variant("x"_s));
    EXPECT_EQ(wrongType.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(wrongType.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_TYPE);
    cleanUp({up(h)});
}

TEST_F(Objects, MarkForSavingRecordsTheNameInThePattern) {
    static std::vector<std::string> recorded;
    static bool fail = false;
    recorded.clear();
    setEditedPropertyRecorder([](const PythonObject&, const String& name, String& traceback) {
        recorded.push_back(name.toCString());
        if (fail)
            traceback = "Traceback: boom"_s;
        return !fail;
    });
    Handle<RtBase> h = rtMake<RtBase>();
    RtBase& obj = *h.lookup();
    const String value = "value"_s;

    // No pattern (None): the property is set and nothing is recorded.
    EXPECT_TRUE(obj.setPropertyValue(value, Variant(1.0), true).succeeded());
    EXPECT_TRUE(recorded.empty());

    // A stand-in pattern. With the Python hooks taken out for the test, the
    // engine never looks inside it.
    struct HooksOut {
        PythonHooks saved = pythonHooks();
        HooksOut() { installPythonHooks(PythonHooks()); }
        ~HooksOut() { installPythonHooks(saved); }
    } hooksOut;
    alignas(16) static unsigned char fakePattern[64];
    obj.setPattern(PythonObject::borrow(reinterpret_cast<_object*>(fakePattern)));
    EXPECT_TRUE(obj.setPropertyValue(value, Variant(2.0), false).succeeded());
    EXPECT_TRUE(obj.setPropertyValue(value, Variant(2.0), true).succeeded());
    EXPECT_EQ(recorded, std::vector<std::string>({"value"}));
    // A failed set records nothing.
    obj.setPropertyValue(value, Variant("x"_s), true);
    EXPECT_EQ(recorded.size(), 1u);

    // A Python error while recording is logged, and the caller hears of the
    // failure (the value itself is set).
    fail = true;
    LogCapture log;
    EXPECT_FALSE(obj.setPropertyValue(value, Variant(4.0), true).succeeded());
    EXPECT_EQ(obj.value, 400);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].level, Logger_::I_CRITICAL);
    EXPECT_EQ(log.lines[0].message, "Traceback: boom");
    EXPECT_EQ(log.lines[1].message,
              "Failed to set pattern property `value' of object " + std::string(obj.toString().toCString()));
    fail = false;
    obj.setPattern(PythonObject());
    cleanUp({up(h)});
}

TEST_F(Objects, BindMakesTheMemberCallableOnThisObject) {
    Handle<RtBase> h = rtMake<RtBase>();
    ReflectorPtr add = h.lookup()->bind("add"_s);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->getArgCount(), 2u);
    ErrorReturn<Variant> r = add->call(2, 3);
    ASSERT_TRUE(r.code.succeeded());
    EXPECT_EQ(r.value.get<int32_t>().value, 5);

    // An unknown member is reported, and calling the result fails cleanly.
    LogCapture log;
    ReflectorPtr nothing = h.lookup()->bind("noSuchMember"_s);
    EXPECT_TRUE(log.contains("noSuchMember"));
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->call().code.getCode(), ErrorCode::NOT_CALLABLE);

    // Once the object is gone, the bound member refuses its receiver.
    cleanUp({up(h)});
    EXPECT_EQ(add->call(2, 3).code.getHRESULT(), IReflectedThing::BAD_THIS_POINTER);
}

TEST_F(Objects, ConstructThroughTheClassRecord) {
    AllocationCategory category;
    Handle<RtDerived> h = construct<RtDerived>(category);
    ASSERT_TRUE(h.lookup());
    EXPECT_EQ(category.objectCount, 1u);
    // Built first, registered after: no handle inside the constructor.
    EXPECT_FALSE(h.lookup()->handleInConstructor.isValid());
    EXPECT_EQ(h.lookup()->getTypedHandle(), h);
    cleanUp({up(h)});
    EXPECT_EQ(category.objectCount, 0u);
}

TEST_F(Objects, PersistentStateNeedsALevelWithTheComponent) {
    static int calls = 0;
    calls = 0;
    setPersistentCallRecorder([](Object&, const Handle<Object>&, const String&, const SavedArguments&) { ++calls; });
    Handle<Object> h = up(make("loose"));
    deref(h).addToPersistentStateNoArgs("f"_s);
    deref(h).addToPersistentStateOneArg("f"_s, Variant(1));
    deref(h).addToPersistentStateTwoArgs("f"_s, Variant(1), Variant(2));
    EXPECT_EQ(calls, 0);
    cleanUp({h});
}

}  // namespace
