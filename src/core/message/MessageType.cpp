/*
 * Implements message types as static reflected callables whose real behaviour is do_call, which
 * hands the message to the global post office. Most other reflection queries give a fixed or empty
 * answer, since a message type has no members, properties, scope or argument types. The provider
 * is a function-local static built on its first call. The program's message types are all defined
 * at the end, in a single translation unit, so they start in the order written.
 */
#include "core/message/MessageType.h"

#include "core/message/PostOffice.h"

MessageType::MessageType(String name) : name(std::move(name)) {}

MessageType::~MessageType() = default;

String MessageType::toString() const {
    return name;
}

String MessageType::getName() const {
    return name;
}

String MessageType::getQualifiedName() const {
    return "<Message>"_s;
}

// Reporting FUNCTION is what lets the reflection layer and scripts treat a message type as
// something to call.
IReflectedThing::Kind MessageType::getKind() const {
    return FUNCTION;
}

IReflectionProvider* MessageType::getReflectionProvider() const {
    return getMessageReflectionProvider();
}

ReflectorPtr MessageType::getEnclosingScope() const {
    return ReflectorPtr();
}

String MessageType::getDefinitionLocation() const {
    return "<unknown>(0)"_s;
}

ReflectorPtr MessageType::getMember(const String&) const {
    return ReflectorPtr();
}

IReflectedThing::MemberList MessageType::getMemberList() const {
    return MemberList();
}

IReflectedThing::PropertyList MessageType::getPropertyList() const {
    return PropertyList();
}

ErrorReturn<PropertyDesc> MessageType::getProperty(const String&) const {
    return ErrorReturn<PropertyDesc>(PropertyDesc(), ErrorCode::NO_SUCH_PROPERTY);
}

ReflectorPtr MessageType::getOverriddenThing() const {
    return ReflectorPtr();
}

size_t MessageType::getArgCount() const {
    return 4;
}

IReflectedThing::TypeDescription MessageType::getReturnType() const {
    return nullptr;
}

IReflectedThing::TypeDescription MessageType::getArgType(size_t) const {
    return nullptr;
}

ErrorReturn<Variant> MessageType::do_call(SavedArguments& args) const {
    // The type here is never null, so a false answer means the sender's arguments plus the type
    // would not fit the call slots. Wrapping this in a ReflectorPtr costs nothing, because
    // reference counting is empty for message types.
    if (!PostOffice().submitMessage(ReflectorPtr(this), args))
        return ErrorReturn<Variant>(ErrorCode(ErrorCode::CALL_FAILURE, WRONG_ARGUMENT_COUNT));
    return ErrorReturn<Variant>(Variant(), ErrorCode::SUCCESS);
}

Handle<Object> MessageType::construct_a(IAllocator&, AllocationCategory&) const {
    return Handle<Object>();
}

bool MessageType::isSubclassOf(const ReflectorPtr&) const {
    return false;
}

// ---- provider ------------------------------------------------------------------

ReflectorPtr MessageReflectionProvider::getType(const String&) const {
    // The provider keeps no table, so no text ever leads to a message type.
    return ReflectorPtr();
}

MessageReflectionProvider::~MessageReflectionProvider() = default;

MessageReflectionProvider* getMessageReflectionProvider() {
    // Built on the first call, so it can be used whatever order the translation units start in.
    static MessageReflectionProvider provider;
    return &provider;
}

// ---- the message types of the program ----------------------------------------
// Defined in this one translation unit, so their construction order is the
// order below (static initialisation, before main).

#define KV_DEFINE_MESSAGE_TYPE(Name) MessageType Name(String::fromStaticCString(#Name))

// Each use defines a global whose name is the identifier's text, so ButtonPressed is named
// "ButtonPressed".
KV_DEFINE_MESSAGE_TYPE(PlayerFiredFlashlight);
KV_DEFINE_MESSAGE_TYPE(PlayerPickedUpBatteries);
KV_DEFINE_MESSAGE_TYPE(ButtonPressed);
KV_DEFINE_MESSAGE_TYPE(LeftJoyPos);
KV_DEFINE_MESSAGE_TYPE(RightJoyPos);
KV_DEFINE_MESSAGE_TYPE(LeftTriggerPos);
KV_DEFINE_MESSAGE_TYPE(RightTriggerPos);
KV_DEFINE_MESSAGE_TYPE(KeyDownMessage);
KV_DEFINE_MESSAGE_TYPE(KeyUpMessage);
KV_DEFINE_MESSAGE_TYPE(MouseDownMessage);
KV_DEFINE_MESSAGE_TYPE(MouseUpMessage);
KV_DEFINE_MESSAGE_TYPE(MouseWheelMessage);
KV_DEFINE_MESSAGE_TYPE(MousePos);
KV_DEFINE_MESSAGE_TYPE(MouseMove);
KV_DEFINE_MESSAGE_TYPE(FlashlightOn);
KV_DEFINE_MESSAGE_TYPE(PlayerCrouchMessage);
KV_DEFINE_MESSAGE_TYPE(LeanLeftMessage);
KV_DEFINE_MESSAGE_TYPE(LeanRightMessage);
KV_DEFINE_MESSAGE_TYPE(LeanReturnMessage);
KV_DEFINE_MESSAGE_TYPE(StopLeaningMessage);
KV_DEFINE_MESSAGE_TYPE(DisplayHUDMessage);

#undef KV_DEFINE_MESSAGE_TYPE
