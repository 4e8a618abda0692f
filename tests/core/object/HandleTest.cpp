/*
 * Exercises typed handles and the object map that resolves their ids. Objects come from the shared
 * support helpers: make yields a typed handle, up widens it to Handle<Object>, and deref reaches
 * the live object. Each test murders what it made and calls cremateDeadObjects, which removes
 * those objects from the map; only then do their handles stop resolving. Later checks therefore
 * depend on the order murder, cremation, look-up. The fixture's TearDown cremates anything still
 * pending, so no test leaves murdered objects or events for the next one.
 */
#include "support/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <unordered_set>

using namespace objtest;

namespace {

class Handles : public ::testing::Test {
protected:
    // Runs after every test, including failed ones, so a test that murdered objects without
    // cremating them does not leave them queued for the next test.
    void TearDown() override {
        cremateDeadObjects();
        events().clear();
    }
};

// Id 0 is the invalid handle: it resolves to nothing. The text form is "<Handle>" whether or not
// the handle is valid and whatever its class.
TEST_F(Handles, InvalidHandleAndTextForm) {
    Handle<> none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.getId(), 0u);
    EXPECT_FALSE(none.lookup());
    EXPECT_EQ(ObjectMap().lookup(none), nullptr);

    Handle<Probe> live = make("live");
    EXPECT_STREQ(none.toString().toCString(), "<Handle>");
    EXPECT_STREQ(live.toString().toCString(), "<Handle>");
    EXPECT_STREQ(Handle<DerivedProbe>().toString().toCString(), "<Handle>");
    cleanUp({up(live)});
}

// Ids are handed out consecutively, and cremating b frees no id for reuse: c gets b's id plus one.
// The next id is still absent from the map before anything takes it.
TEST_F(Handles, IdsCountUpAndAreNeverReused) {
    Handle<Object> a = up(make());
    Handle<Object> b = up(make());
    EXPECT_EQ(b.getId(), a.getId() + 1);
    deref(b).murder();
    cremateDeadObjects();
    Handle<Object> c = up(make());
    EXPECT_EQ(c.getId(), b.getId() + 1);
    EXPECT_FALSE(b.lookup());
    EXPECT_EQ(ObjectMap().lookupId(ObjectMap().getNextID()), nullptr);  // not handed out yet
    cleanUp({a, c});
}

// Equality, ordering and hashing use only the id, so hash_value equals getId, and handles of
// unrelated classes with one id compare equal.
TEST_F(Handles, ComparisonsAndHashingGoByIdAlone) {
    Handle<Probe> p = make();
    Handle<DerivedProbe> d = make<DerivedProbe>();
    EXPECT_EQ(up(p), unchecked_handle_cast<Object>(p));
    EXPECT_NE(up(p), up(d));
    EXPECT_TRUE(up(p) < up(d));
    EXPECT_FALSE(up(d) < up(p));
    EXPECT_EQ(hash_value(p), p.getId());
    EXPECT_EQ(std::hash<Handle<Probe>>()(p), p.getId());
    // Handles of two classes with one id name the same object.
    EXPECT_EQ(up(unchecked_handle_cast<OtherProbe>(p)), up(p));
    cleanUp({up(p), up(d)});
}

// lookup() checks the class: a script can hand any id to any typed slot, and
// nothing may run one class's code on another class's object.
TEST_F(Handles, TypedLookupYieldsNothingForAnObjectOfAnotherClass) {
    Handle<Probe> probe = make();
    Handle<DerivedProbe> derived = make<DerivedProbe>();

    // A checked lookup accepts the object's own class and its bases. It refuses a derived class
    // when the object is only the base, and it refuses a sibling class.
    EXPECT_EQ(probe.lookup().get(), static_cast<Probe*>(ObjectMap().lookup(up(probe))));
    EXPECT_TRUE(unchecked_handle_cast<Probe>(derived).lookup());  // a derived class is a Probe
    EXPECT_TRUE(unchecked_handle_cast<Object>(derived).lookup());
    EXPECT_FALSE(unchecked_handle_cast<DerivedProbe>(probe).lookup());  // a base is not a derived
    EXPECT_FALSE(unchecked_handle_cast<OtherProbe>(probe).lookup());    // a sibling class
    // The unchecked road, for code that knows the class for certain, finds
    // the object without asking its class.
    EXPECT_EQ(unchecked_handle_cast<DerivedProbe>(up(derived)).lookupNoCheck().get(), derived.lookup().get());
    cleanUp({up(probe), up(derived)});
}

TEST_F(Handles, Casts) {
    Handle<Object> derived = up(make<DerivedProbe>());
    Handle<Object> other = up(make<OtherProbe>());
    Handle<Object> dead = up(make());
    deref(dead).murder();
    cremateDeadObjects();
    Handle<Object> dying = up(make());
    deref(dying).murder();

    // keepsId says whether the checked cast should keep the source id or yield the invalid id 0.
    struct Case {
        const char* what;
        Handle<Object> from;
        bool keepsId;
    };
    const Case checked[] = {
        {"derived object as Probe", derived, true},
        {"other class", other, false},
        {"cremated object", dead, false},
        {"invalid handle", Handle<Object>(), false},
        {"murdered, not yet cremated", dying, true},
    };
    // A murdered but uncremated object still resolves, so it keeps its id. A wrong class, a
    // cremated object or an invalid source all give id 0, and handle_cast agrees with
    // checked_handle_cast in every case.
    for (const Case& c : checked) {
        Handle<Probe> h = checked_handle_cast<Probe>(c.from);
        EXPECT_EQ(h.getId(), c.keepsId ? c.from.getId() : 0u) << c.what;
        EXPECT_EQ(handle_cast<Probe>(c.from).getId(), h.getId()) << c.what;
    }
    // Widening keeps the id without a look-up, dead or not.
    Handle<Probe> deadProbe = unchecked_handle_cast<Probe>(dead);
    EXPECT_EQ(handle_cast<Object>(deadProbe), dead);
    EXPECT_EQ(unchecked_handle_cast<Object>(Handle<Probe>()).getId(), 0u);
    cleanUp({derived, other});
}

TEST_F(Handles, ObjectGivesItsOwnHandleTypedAsAsked) {
    Handle<DerivedProbe> h = make<DerivedProbe>();
    DerivedProbe* obj = h.lookup().get();
    ASSERT_NE(obj, nullptr);
    // getHandle(obj) types the handle by the pointer passed; the forms without arguments give
    // Handle<Object> with the same id.
    EXPECT_EQ(obj->getHandle(obj), h);
    EXPECT_EQ(obj->getHandle(), up(h));
    EXPECT_EQ(obj->getTypedHandle(), up(h));
    cleanUp({up(h)});
}

TEST_F(Handles, RegistrationRefusesNullAndSecondRegistration) {
    LogCapture log;
    // Registering null yields an invalid handle. Registering an already registered object returns
    // its existing handle and consumes no id; each refusal is logged.
    EXPECT_FALSE(ObjectMap().registerPointer(nullptr).isValid());
    Handle<Object> h = up(make());
    uint32_t next = ObjectMap().getNextID();
    EXPECT_EQ(ObjectMap().registerPointer(&deref(h)), h);
    EXPECT_EQ(ObjectMap().getNextID(), next);
    EXPECT_TRUE(log.contains("null object"));
    EXPECT_TRUE(log.contains("already registered"));
    cleanUp({h});
}

// The table is an open-addressing map with deletion by backward shift; every
// look-up must stay right through growth, heavy churn and shrinking.
TEST_F(Handles, TableStaysConsistentThroughChurn) {
    // A fixed seed makes every failing shuffle reproducible.
    std::mt19937 rng(1234);
    std::vector<Handle<Object>> live;
    std::vector<Handle<Object>> gone;
    size_t baseCount = ObjectMap().getObjectCount();
    for (int round = 0; round < 6; ++round) {
        // Rounds 0–2 add 3000 objects and kill a quarter, which grows the table. Rounds 3–5 add
        // 200 and kill three quarters, which shrinks it. For example, round 0 leaves 2250 of 3000,
        // and round 1 kills 5250/4 = 1312 of 5250.
        int creations = round < 3 ? 3000 : 200;
        for (int i = 0; i < creations; ++i)
            live.push_back(up(make<OtherProbe>()));
        std::shuffle(live.begin(), live.end(), rng);
        size_t kill = live.size() * (round < 3 ? 1 : 3) / 4;
        for (size_t i = 0; i < kill; ++i) {
            deref(live.back()).murder();
            gone.push_back(live.back());
            live.pop_back();
        }
        cremateDeadObjects();
        // After each cremation the count is the baseline plus the survivors. Every survivor still
        // resolves and every cremated handle resolves to nothing.
        ASSERT_EQ(ObjectMap().getObjectCount(), baseCount + live.size());
        for (const Handle<Object>& h : live)
            ASSERT_NE(ObjectMap().lookup(h), nullptr) << h.getId();
        for (const Handle<Object>& h : gone)
            ASSERT_EQ(ObjectMap().lookup(h), nullptr) << h.getId();
    }
    size_t visited = 0;
    std::unordered_set<uint32_t> ids;
    // forEachObject must visit each entry exactly once, with the id matching the object's own
    // handle.
    ObjectMap().forEachObject([&](uint32_t id, Object* obj) {
        ++visited;
        ids.insert(id);
        EXPECT_EQ(obj->getHandle().getId(), id);
    });
    EXPECT_EQ(visited, ObjectMap().getObjectCount());
    for (const Handle<Object>& h : live)
        EXPECT_EQ(ids.count(h.getId()), 1u);
    // The survivors are only murdered here; TearDown cremates them.
    for (const Handle<Object>& h : live)
        deref(h).murder();
}

// Objects made and cremated one at a time run through several pages of the
// table; a page given up and used again must hold nothing of its past.
TEST_F(Handles, PagesGivenUpAndUsedAgainStartEmpty) {
    std::vector<Handle<Object>> gone;
    // Each pass makes and cremates one object, so the ids move past 3 × 4096. Every 97th handle is
    // kept, so the test can check that it stays gone after later pages are reused.
    for (int i = 0; i < 3 * 4096 + 10; ++i) {
        Handle<Object> h = up(make<OtherProbe>());
        ASSERT_EQ(ObjectMap().lookup(h)->getHandle(), h);
        deref(h).murder();
        cremateDeadObjects();
        ASSERT_EQ(ObjectMap().lookup(h), nullptr);
        if (i % 97 == 0)
            gone.push_back(h);
    }
    for (const Handle<Object>& h : gone)
        EXPECT_EQ(ObjectMap().lookup(h), nullptr) << h.getId();
    // No creation happens inside this loop, so getNextID is constant. All 4096 ids not yet handed
    // out must resolve to nothing.
    for (uint32_t id = ObjectMap().getNextID(); id < ObjectMap().getNextID() + 4096; ++id)
        ASSERT_EQ(ObjectMap().lookupId(id), nullptr) << id;
    Handle<Object> next = up(make<OtherProbe>());
    EXPECT_EQ(ObjectMap().lookup(next)->getHandle(), next);
    deref(next).murder();
}

TEST_F(Handles, DumpActiveObjectsWritesHeaderTwoLinesPerObjectAndFooter) {
    Handle<Object> h = up(make());
    LogCapture log;
    ObjectMap().dumpActiveObjects();

    // The expected line count is one header, one footer and two lines per registered object. Every
    // line is logged at debug level from the ObjectMap source, with a positive line number.
    ASSERT_EQ(log.lines.size(), 2 + 2 * ObjectMap().getObjectCount());
    EXPECT_EQ(log.lines.front().message, "==== dumpActiveObjects() ====");
    EXPECT_EQ(log.lines.back().message, "==== end dumpActiveObjects() ====");
    for (const LogCapture::Line& l : log.lines) {
        EXPECT_EQ(l.level, Logger_::I_DEBUG);
        EXPECT_NE(l.file.find("ObjectMap"), std::string::npos);
        EXPECT_GT(l.line, 0);
    }
    // The unnamed object got its generated name, which it keeps.
    std::string idLine = "handle " + std::to_string(h.getId()) + ": CLASS ";
    auto it = std::find_if(log.lines.begin(), log.lines.end(),
                           [&](const LogCapture::Line& l) { return l.message.rfind(idLine, 0) == 0; });
    ASSERT_NE(it, log.lines.end());
    ASSERT_NE(it + 1, log.lines.end());
    EXPECT_EQ((it + 1)->message, "    name: " + nameOf(h));
    EXPECT_EQ((it + 1)->message.rfind("    name: unnamed__", 0), 0u);
    cleanUp({h});
}

TEST_F(Handles, HandleToStringHelper) {
    Handle<Object> h = up(make("thing"));
    ReflectorPtr type = deref(h).getType();
    // The format is Handle<type name>(object text). A null type prints "<unknown>" and a null
    // object prints "<invalid>".
    std::string withObject = handleToStringHelper(type, &deref(h)).toCString();
    std::string expected = "Handle<" + std::string(type ? type->getName().toCString() : "<unknown>") + ">(" +
                           deref(h).toString().toCString() + ")";
    EXPECT_EQ(withObject, expected);
    EXPECT_STREQ(handleToStringHelper(ReflectorPtr(), nullptr).toCString(), "Handle<<unknown>>(<invalid>)");
    cleanUp({h});
}

}  // namespace
