// Message types, the global post office and the level post offices.

#include "reflected/MessageProbe.h"
#include "support/FakeReflectedThing.h"
#include "support/LogCapture.h"

#include "core/base/Assertions.h"
#include "core/base/IConsoleOutputProvider.h"
#include "core/base/Logger.h"
#include "core/level/AbstractManager.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/message/BranchPostOffice.h"
#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "core/object/Object.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "reflection/runtime/PartialFunctionApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Message kinds of these tests only (message types live as long as the
// program, like the program's own).
MessageType TestPing("TestPing"_s);
MessageType TestPong("TestPong"_s);
MessageType TestTwin("TestPing"_s);  // same text, another kind

ReflectorPtr ptr(const IReflectedThing& t) {
    return ReflectorPtr(&t);
}

// Handler calls of one test, in call order, by handler label.
std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}

// A handler double: logs its calls, keeps the arguments of the last one and
// answers what `behaviour` says (SUCCESS by default). Counts its references,
// so tests see the post offices take and give them back.
class Recorder : public FakeReflectedThing {
public:
    explicit Recorder(std::string label) : label(std::move(label)) {}

    std::string label;
    mutable int calls = 0;
    mutable int held = 0;
    mutable std::vector<Variant> lastArgs;
    std::function<ErrorReturn<Variant>(SavedArguments&)> behaviour;

    String toString() const override { return String::copyFrom(label); }
    String getName() const override { return String::copyFrom(label); }
    String getQualifiedName() const override { return String::copyFrom(label); }
    ErrorReturn<Variant> do_call(SavedArguments& args) const override {
        ++calls;
        callLog().push_back(label);
        lastArgs.clear();
        for (size_t i = 0; i < args.getArgCount(); ++i)
            lastArgs.push_back(args[i]);
        if (behaviour)
            return behaviour(args);
        return ErrorReturn<Variant>(ErrorCode::SUCCESS);
    }

private:
    void acquireRef() const override { ++held; }
    void releaseRef() const override { --held; }
};

// Handler doubles owned by a fixture, so they outlive its clean-up (which
// releases every reference the tables hold). Later ones have higher
// addresses.
class RecorderPool {
public:
    RecorderPool() { pool.reserve(kSize); }
    Recorder& operator()(const char* label) {
        EXPECT_LT(pool.size(), kSize);
        pool.emplace_back(label);
        return pool.back();
    }

private:
    static constexpr size_t kSize = 16;
    std::vector<Recorder> pool;
};

AllocationCategory& postOfficeCategory() {
    static AllocationCategory category;
    return category;
}

// The level the tests make current, read by the "c:/" paths.
Handle<Object>& currentLevel() {
    static Handle<Object> level;
    return level;
}

Handle<Object> resolveTestLevel() {
    return currentLevel();
}

class PostOfficeTest : public ::testing::Test {
protected:
    void SetUp() override {
        callLog().clear();
        // Reports of handler exceptions must neither block nor break.
        previousHooks =
            Assertions::setHooks({[] { return false; }, [] {}, [](const char*, const char*, MessageBox::Icon) {}});
        setCurrentLevelResolver(&resolveTestLevel);
        currentLevel() = Handle<Object>();
    }
    void TearDown() override {
        // No table may keep the doubles once the test is over.
        PostOffice().clear();
        for (Handle<Object> h : made)
            if (Object* obj = h.lookup().get())
                obj->murder();
        cremateDeadObjects();
        currentLevel() = Handle<Object>();
        setCurrentLevelResolver(nullptr);
        Assertions::setHooks(previousHooks);
    }

    template <class T>
    T* make(Handle<Object> parent = Handle<Object>(), const char* name = nullptr) {
        Handle<Object> h = T::staticType->construct(postOfficeCategory());
        made.push_back(h);
        T* obj = unchecked_handle_cast<T>(h).lookup().get();
        if (name)
            obj->setName(String::copyFrom(name));
        if (parent.isValid())
            obj->setParent(parent);
        return obj;
    }

    // A level object with "BranchPostOffice/postOffice" below it, made current.
    BranchPostOffice* makeLevelWithBranch() {
        Object* level = make<Object>(Handle<Object>(), "Level");
        Object* entity = make<Object>(level->getHandle(), "BranchPostOffice");
        BranchPostOffice* branch = make<BranchPostOffice>(entity->getHandle(), "postOffice");
        currentLevel() = level->getHandle();
        return branch;
    }

    RecorderPool recorder;
    std::vector<Handle<Object>> made;
    Assertions::Hooks previousHooks{};
};

size_t globalCount(const MessageType& type) {
    return core_detail::handlerCount(PostOffice().getListeners(), ptr(type));
}

// ---- message types ---------------------------------------------------------------------

TEST_F(PostOfficeTest, MessageTypeAnswersAsAStaticCallableThing) {
    const MessageType& t = KeyDownMessage;
    EXPECT_EQ(t.toString().view(), "KeyDownMessage");
    EXPECT_EQ(t.getName().view(), "KeyDownMessage");
    EXPECT_EQ(t.getQualifiedName().view(), "<Message>");
    EXPECT_EQ(t.getKind(), IReflectedThing::FUNCTION);
    EXPECT_EQ(t.getReflectionProvider(), getMessageReflectionProvider());
    EXPECT_EQ(getMessageReflectionProvider(), getMessageReflectionProvider());
    EXPECT_FALSE(getMessageReflectionProvider()->getType("KeyDownMessage"_s));
    EXPECT_FALSE(t.getEnclosingScope());
    EXPECT_EQ(t.getDefinitionLocation().view(), "<unknown>(0)");
    EXPECT_FALSE(t.getMember("name"_s));
    EXPECT_TRUE(t.getMemberList().empty());
    EXPECT_TRUE(t.getPropertyList().empty());
    ErrorReturn<PropertyDesc> property = t.getProperty("name"_s);
    EXPECT_EQ(property.code.getCode(), ErrorCode::NO_SUCH_PROPERTY);
    EXPECT_TRUE(property.value.getName().empty());
    EXPECT_EQ(t.getEnumValue(), 0u);
    EXPECT_FALSE(t.getOverriddenThing());
    EXPECT_EQ(t.getArgCount(), 4u);
    EXPECT_EQ(t.getReturnType(), nullptr);
    EXPECT_EQ(t.getArgType(0), nullptr);
    EXPECT_FALSE(t.isSubclassOf(ptr(t)));
    uint32_t before = postOfficeCategory().objectCount;
    EXPECT_FALSE(t.construct(postOfficeCategory()).isValid());
    EXPECT_EQ(postOfficeCategory().objectCount, before);
}

TEST_F(PostOfficeTest, ProgramMessageTypesCarryTheirTexts) {
    const std::vector<std::pair<const MessageType*, const char*>> table = {
        {&PlayerFiredFlashlight, "PlayerFiredFlashlight"},
        {&PlayerPickedUpBatteries, "PlayerPickedUpBatteries"},
        {&ButtonPressed, "ButtonPressed"},
        {&LeftJoyPos, "LeftJoyPos"},
        {&RightJoyPos, "RightJoyPos"},
        {&LeftTriggerPos, "LeftTriggerPos"},
        {&RightTriggerPos, "RightTriggerPos"},
        {&KeyDownMessage, "KeyDownMessage"},
        {&KeyUpMessage, "KeyUpMessage"},
        {&MouseDownMessage, "MouseDownMessage"},
        {&MouseUpMessage, "MouseUpMessage"},
        {&MouseWheelMessage, "MouseWheelMessage"},
        {&MousePos, "MousePos"},
        {&MouseMove, "MouseMove"},
        {&FlashlightOn, "FlashlightOn"},
        {&PlayerCrouchMessage, "PlayerCrouchMessage"},
        {&LeanLeftMessage, "LeanLeftMessage"},
        {&LeanRightMessage, "LeanRightMessage"},
        {&LeanReturnMessage, "LeanReturnMessage"},
        {&StopLeaningMessage, "StopLeaningMessage"},
        {&DisplayHUDMessage, "DisplayHUDMessage"},
    };
    for (const auto& [type, name] : table)
        EXPECT_EQ(type->getName().view(), name);
}

TEST_F(PostOfficeTest, TypesWithTheSameTextAreDifferentKinds) {
    Recorder& ping = recorder("ping");
    PostOffice().registerMessageHandler(ptr(TestPing), ptr(ping));
    EXPECT_EQ(TestTwin.call().code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(ping.calls, 0);
    TestPing.call();
    EXPECT_EQ(ping.calls, 1);
}

// ---- global delivery ---------------------------------------------------------------------

TEST_F(PostOfficeTest, HandlersGetTheTypeFirstAndTheArgumentsAsVariants) {
    Recorder& keys = recorder("keys");
    PostOffice().registerMessageHandler(ptr(KeyDownMessage), ptr(keys));
    PostOffice().registerMessageHandler(ptr(KeyUpMessage), ptr(keys));

    ErrorReturn<Variant> sent = KeyDownMessage.call(65u);
    EXPECT_EQ(sent.code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(sent.value.getType(), Variant::VT_INVALID);
    ASSERT_EQ(keys.lastArgs.size(), 2u);
    EXPECT_EQ(keys.lastArgs[0].get<ReflectorPtr>().value.get(), &KeyDownMessage);
    EXPECT_EQ(keys.lastArgs[1].getType(), Variant::VT_INT64);
    EXPECT_EQ(keys.lastArgs[1].get<int64_t>().value, 65);

    KeyUpMessage.call(static_cast<short>(-3));
    EXPECT_EQ(keys.lastArgs[0].get<ReflectorPtr>().value.get(), &KeyUpMessage);
    EXPECT_EQ(keys.lastArgs[1].get<int64_t>().value, -3);

    MouseDownMessage.call(1, 0.25f, 0.5f);  // nobody listens: still a success
    Recorder& pos = recorder("pos");
    PostOffice().registerMessageHandler(ptr(MousePos), ptr(pos));
    MousePos.call(true, 0.25f, 0.5f);
    ASSERT_EQ(pos.lastArgs.size(), 4u);
    EXPECT_EQ(pos.lastArgs[1].getType(), Variant::VT_BOOL);
    EXPECT_EQ(pos.lastArgs[2].getType(), Variant::VT_FLOAT);
    EXPECT_DOUBLE_EQ(pos.lastArgs[3].get<double>().value, 0.5);

    // A send without arguments delivers exactly the type.
    Recorder& ping = recorder("ping");
    PostOffice().registerMessageHandler(ptr(TestPing), ptr(ping));
    TestPing.call();
    ASSERT_EQ(ping.lastArgs.size(), 1u);
    EXPECT_EQ(ping.lastArgs[0].getType(), Variant::VT_REFLECTOR);
}

TEST_F(PostOfficeTest, HandlersRunInAddressOrderOncePerSend) {
    Recorder& low = recorder("low");
    Recorder& high = recorder("high");
    ASSERT_LT(&low, &high);
    // Subscribed high first, and the same handler twice.
    PostOffice().registerMessageHandler(ptr(TestPing), ptr(high));
    PostOffice().registerMessageHandler(ptr(TestPing), ptr(low));
    PostOffice().registerMessageHandler(ptr(TestPing), ptr(high));
    EXPECT_EQ(globalCount(TestPing), 2u);
    EXPECT_EQ(high.held, 1);

    TestPing.call();
    EXPECT_EQ(callLog(), (std::vector<std::string>{"low", "high"}));
    PostOffice().clear();
    EXPECT_EQ(high.held, 0);
    EXPECT_EQ(low.held, 0);
}

TEST_F(PostOfficeTest, AFailedCallUnsubscribesOnlyThatHandler) {
    Recorder& steady = recorder("steady");
    Recorder& failing = recorder("failing");
    failing.behaviour = [](SavedArguments&) { return ErrorReturn<Variant>(ErrorCode::CALL_FAILURE); };
    Recorder& throwing = recorder("throwing");
    throwing.behaviour = [](SavedArguments&) -> ErrorReturn<Variant> { throw std::runtime_error("handler broke"); };
    for (Recorder* r : {&steady, &failing, &throwing})
        PostOffice().registerMessageHandler(ptr(TestPing), ptr(*r));

    LogCapture log;
    EXPECT_EQ(TestPing.call().code.getCode(), ErrorCode::SUCCESS);
    // Every handler ran; the exception was reported and stopped at the handler.
    EXPECT_EQ(steady.calls + failing.calls + throwing.calls, 3);
    EXPECT_TRUE(log.contains("handler broke"));
    EXPECT_EQ(failing.held, 0);
    EXPECT_EQ(throwing.held, 0);

    TestPing.call();
    EXPECT_EQ(steady.calls, 2);
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(throwing.calls, 1);
    // The entry stays, with a smaller set.
    EXPECT_EQ(globalCount(TestPing), 1u);
    ASSERT_EQ(PostOffice().getListeners().count(ptr(TestPing)), 1u);
}

TEST_F(PostOfficeTest, BoundMembersReceiveMessagesUntilTheirObjectIsCremated) {
    MessageProbe* probe = make<MessageProbe>();
    Handle<Object> probeHandle = probe->getHandle();
    ReflectorPtr handler = probe->bind("handleKeyMessage"_s);
    PostOffice().registerMessageHandler(ptr(KeyDownMessage), handler);
    PostOffice().registerMessageHandler(ptr(KeyUpMessage), handler);
    // Binding the same member again makes another handler; both stay.
    PostOffice().registerMessageHandler(ptr(KeyDownMessage), probe->bind("handleKeyMessage"_s));
    EXPECT_EQ(globalCount(KeyDownMessage), 2u);

    KeyDownMessage.call(65);
    KeyUpMessage.call(65u);
    EXPECT_EQ(probe->types, (std::vector<const IReflectedThing*>{&KeyDownMessage, &KeyDownMessage, &KeyUpMessage}));
    EXPECT_EQ(probe->keys, (std::vector<int32_t>{65, 65, 65}));

    probe->murder();
    cremateDeadObjects();
    ASSERT_FALSE(probeHandle.lookup());
    KeyDownMessage.call(66);
    EXPECT_EQ(globalCount(KeyDownMessage), 0u);
    EXPECT_EQ(PostOffice().getListeners().count(ptr(KeyDownMessage)), 1u);
    EXPECT_EQ(globalCount(KeyUpMessage), 1u);  // not sent since: still there
}

TEST_F(PostOfficeTest, HandlersMaySubscribeAndSendDuringADelivery) {
    // Message types have program lifetime; these extra ones are never freed.
    static std::vector<MessageType*>* extraTypes = [] {
        auto* types = new std::vector<MessageType*>();
        for (int i = 0; i < 200; ++i)
            types->push_back(new MessageType(String::copyFrom("Extra" + std::to_string(i))));
        return types;
    }();

    Recorder& first = recorder("first");
    Recorder& second = recorder("second");
    Recorder& late = recorder("late");
    Recorder& other = recorder("other");
    bool nested = false;
    first.behaviour = [&](SavedArguments&) {
        if (!nested) {
            nested = true;
            PostOffice().registerMessageHandler(ptr(TestPing), ptr(late));
            // Many new entries: the table grows under the running delivery.
            for (MessageType* t : *extraTypes)
                PostOffice().registerMessageHandler(ptr(*t), ptr(other));
            // A nested send of the same type reaches the handlers put back so
            // far and those subscribed since: here only "late".
            TestPing.call();
        }
        return ErrorReturn<Variant>(ErrorCode::SUCCESS);
    };
    PostOffice().registerMessageHandler(ptr(TestPing), ptr(second));
    PostOffice().registerMessageHandler(ptr(TestPing), ptr(first));

    TestPing.call();
    EXPECT_EQ(callLog(), (std::vector<std::string>{"first", "late", "second"}));
    EXPECT_EQ(globalCount(TestPing), 3u);
    EXPECT_EQ(globalCount(*extraTypes->back()), 1u);

    callLog().clear();
    TestPing.call();
    EXPECT_EQ(callLog(), (std::vector<std::string>{"first", "second", "late"}));
}

TEST_F(PostOfficeTest, NullTypesAndHandlersAreRefused) {
    Recorder& r = recorder("r");
    LogCapture log;
    PostOffice().registerMessageHandler(ReflectorPtr(), ptr(r));
    PostOffice().registerMessageHandler(ptr(TestPong), ReflectorPtr());
    EXPECT_EQ(r.held, 0);
    EXPECT_EQ(globalCount(TestPong), 0u);
    EXPECT_EQ(log.lines.size(), 2u);
    SavedArguments none;
    EXPECT_FALSE(PostOffice().submitMessage(ReflectorPtr(), none));
    EXPECT_TRUE(log.contains("without a message type"));
}

TEST_F(PostOfficeTest, SendsThatCannotFitTheSlotsAreRefused) {
    Recorder& plain = recorder("plain");
    PostOffice().registerMessageHandler(ptr(TestPing), ptr(plain));
    MessageProbe* probe = make<MessageProbe>();
    PostOffice().registerMessageHandler(ptr(TestPing), probe->bind("handleMouse"_s));
    LogCapture log;

    // Five arguments leave no slot for the type: nobody is called.
    SavedArguments five(5);
    ErrorReturn<Variant> refused = TestPing.do_call(five);
    EXPECT_EQ(refused.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(refused.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_COUNT);
    EXPECT_EQ(plain.calls, 0);
    EXPECT_TRUE(log.contains("refused to send TestPing with 5 arguments"));

    // Four fill the slots of a plain handler; a bound one has no room for its
    // receiver: it is skipped with an error and stays subscribed.
    EXPECT_EQ(TestPing.call(1, 2, 3, 4).code.getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(plain.lastArgs.size(), 5u);
    EXPECT_TRUE(log.contains("too many for a handler bound to an object"));
    EXPECT_TRUE(probe->types.empty());
    EXPECT_EQ(globalCount(TestPing), 2u);

    // Three arguments: receiver, type and arguments take all five slots.
    TestPing.call(3, 0.5f, 0.75f);
    ASSERT_EQ(probe->keys.size(), 1u);
    EXPECT_EQ(probe->keys[0], 3);
    EXPECT_FLOAT_EQ(probe->lastY, 0.75f);
    EXPECT_EQ(globalCount(TestPing), 2u);
}

// ---- the level's post office ----------------------------------------------------------------

TEST_F(PostOfficeTest, EveryMessageReachesTheCurrentLevelAfterTheGlobalHandlers) {
    BranchPostOffice* branch = makeLevelWithBranch();
    Recorder& atLevel = recorder("level");
    branch->registerMessageHandler(ptr(TestPong), ptr(atLevel));

    // No global handler of the type at all: the level still hears it, with
    // the sender's own arguments behind the type.
    TestPong.call(7);
    ASSERT_EQ(atLevel.calls, 1);
    ASSERT_EQ(atLevel.lastArgs.size(), 2u);
    EXPECT_EQ(atLevel.lastArgs[0].get<ReflectorPtr>().value.get(), &TestPong);
    EXPECT_EQ(atLevel.lastArgs[1].get<int64_t>().value, 7);

    Recorder& global = recorder("global");
    PostOffice().registerMessageHandler(ptr(TestPong), ptr(global));
    callLog().clear();
    TestPong.call(8);
    EXPECT_EQ(callLog(), (std::vector<std::string>{"global", "level"}));
    EXPECT_EQ(global.lastArgs.size(), 2u);
    EXPECT_EQ(atLevel.lastArgs.size(), 2u);

    // A failing level handler leaves the level's table, not the global one.
    atLevel.behaviour = [](SavedArguments&) { return ErrorReturn<Variant>(ErrorCode::BAD_HANDLE); };
    TestPong.call(9);
    EXPECT_EQ(core_detail::handlerCount(branch->getListeners(), ptr(TestPong)), 0u);
    EXPECT_EQ(branch->getListeners().count(ptr(TestPong)), 1u);
    EXPECT_EQ(globalCount(TestPong), 1u);
}

TEST_F(PostOfficeTest, WithoutALevelPostOfficeOnlyGlobalHandlersHear) {
    BranchPostOffice* branch = makeLevelWithBranch();
    Recorder& atLevel = recorder("level");
    Recorder& global = recorder("global");
    branch->registerMessageHandler(ptr(TestPong), ptr(atLevel));
    PostOffice().registerMessageHandler(ptr(TestPong), ptr(global));

    // No current level; a level without the entity; a level whose
    // "BranchPostOffice/postOffice" is some other object.
    Object* bare = make<Object>(Handle<Object>(), "Bare");
    Object* impostor = make<Object>(Handle<Object>(), "Impostor");
    Object* entity = make<Object>(impostor->getHandle(), "BranchPostOffice");
    make<Object>(entity->getHandle(), "postOffice");
    for (Handle<Object> level : {Handle<Object>(), bare->getHandle(), impostor->getHandle()}) {
        currentLevel() = level;
        EXPECT_EQ(TestPong.call().code.getCode(), ErrorCode::SUCCESS);
    }
    EXPECT_EQ(global.calls, 3);
    EXPECT_EQ(atLevel.calls, 0);
}

TEST_F(PostOfficeTest, ScriptsSubscribeThroughTheReflectedRegistration) {
    BranchPostOffice* branch = makeLevelWithBranch();
    Recorder& r = recorder("r");
    ReflectorPtr reg = BranchPostOffice::staticType->getMember("registerMessageHandler"_s);
    ASSERT_TRUE(reg);
    ErrorReturn<Variant> result = reg->call(branch->getTypedHandle(), ptr(KeyDownMessage), ptr(r));
    EXPECT_EQ(result.code.getCode(), ErrorCode::SUCCESS);
    KeyDownMessage.call(13);
    EXPECT_EQ(r.calls, 1);

    // Delivery and the table stay out of reach of scripts.
    ReflectorPtr submit = BranchPostOffice::staticType->getMember("submitMessage"_s);
    if (submit) {
        EXPECT_EQ(submit->call(branch->getTypedHandle(), ptr(KeyDownMessage)).code.getCode(), ErrorCode::NOT_CALLABLE);
    }
    EXPECT_EQ(r.calls, 1);
}

TEST_F(PostOfficeTest, ACremationAskedForByAHandlerWaitsForTheEndOfTheSend) {
    BranchPostOffice* branch = makeLevelWithBranch();
    Handle<Object> level = currentLevel();
    Handle<Object> branchHandle = branch->getHandle();
    Recorder& destroyer = recorder("destroyer");
    Recorder& after = recorder("after");
    destroyer.behaviour = [&](SavedArguments&) {
        level.lookup()->murder();
        cremateDeadObjects();
        return ErrorReturn<Variant>(ErrorCode::SUCCESS);
    };
    branch->registerMessageHandler(ptr(TestPing), ptr(destroyer));
    branch->registerMessageHandler(ptr(TestPing), ptr(after));

    TestPing.call();
    // The level's post office finished its delivery, then went with its level.
    EXPECT_EQ(after.calls, 1);
    EXPECT_FALSE(branchHandle.lookup());
    EXPECT_FALSE(level.lookup());
    EXPECT_EQ(destroyer.held, 0);
    EXPECT_EQ(after.held, 0);
}

}  // namespace

// ---- in a running game -------------------------------------------------------------------------

// The chain as the game builds it: the registry's game loop names the current
// level, whose entity "BranchPostOffice" carries the component "postOffice"
// added through the level's managers.
class PostOfficeInLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemSystem::bootstrap();
        ASSERT_NE(GameLoop(), nullptr);
    }
    void TearDown() override {
        PostOffice().clear();
        for (Handle<Coordinator> level : levels)
            if (Coordinator* c = level.lookup().get())
                c->murder();
        cremateDeadObjects();
        SystemSystem::shutdown();
    }

    // A level with its post office; answers the post office.
    BranchPostOffice* makeLevel(const char* name) {
        Handle<Coordinator> level = construct<Coordinator>(defaultAllocationCategory);
        levels.push_back(level);
        level.lookup()->setName(String::copyFrom(name));
        Handle<Entity> entity = construct<Entity>(defaultAllocationCategory);
        entity.lookup()->setName("BranchPostOffice"_s);
        entity.lookup()->setParent(unchecked_handle_cast<Object>(level));
        Handle<BranchPostOffice> office = entity.lookup()->addComponent<BranchPostOffice>("postOffice"_s);
        return office.lookup().get();
    }

    RecorderPool recorder;
    std::vector<Handle<Coordinator>> levels;
};

TEST_F(PostOfficeInLevelTest, MessagesReachOnlyTheCurrentLevel) {
    BranchPostOffice* first = makeLevel("First");
    BranchPostOffice* second = makeLevel("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getManager(), levels[0].lookup()->getManager("postOffice"_s));
    Recorder& inFirst = recorder("first");
    Recorder& inSecond = recorder("second");
    first->registerMessageHandler(ptr(KeyDownMessage), ptr(inFirst));
    second->registerMessageHandler(ptr(KeyDownMessage), ptr(inSecond));

    KeyDownMessage.call(65);  // no current level yet
    GameLoop()->setCurrentlyActiveCoordinator(levels[0]);
    KeyDownMessage.call(65);
    GameLoop()->setCurrentlyActiveCoordinator(levels[1]);
    KeyDownMessage.call(65);
    KeyDownMessage.call(65);
    EXPECT_EQ(inFirst.calls, 1);
    EXPECT_EQ(inSecond.calls, 2);

    // The level's table and its handler references go with the level.
    levels[1].lookup()->murder();
    cremateDeadObjects();
    EXPECT_EQ(inSecond.held, 0);
    EXPECT_EQ(KeyDownMessage.call(65).code.getCode(), ErrorCode::SUCCESS);
}
