#pragma once

#include "core/base/String.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/IReflectionProvider.h"

// A kind of message ("KeyDownMessage", "MouseMove", ...). Every message kind
// is a static object of the program; its identity is the object itself, so
// two message types with the same text are two different kinds, and the post
// offices key their tables on the object, never on the text.
//
// A message type is a reflected callable thing: calling it (the call forms of
// IReflectedThing, or a script calling the value it was handed) sends the
// message through the global post office. Handlers receive the message type
// as their first argument and the sender's arguments behind it; a handler
// made by Object::bind also takes one slot for its receiver, so a message
// for bound members carries at most three arguments of its own.
//
// Message types are static and never counted; holding one in a ReflectorPtr
// costs nothing. The post offices key on them without a reference, so a
// message type must outlive every post office (program lifetime).
class MessageType : public IReflectedThing {
public:
    // Only for defining the static message types below (and test doubles).
    explicit MessageType(String name);
    ~MessageType() override;

    MessageType(const MessageType&) = delete;
    MessageType& operator=(const MessageType&) = delete;

    // ---- IReflectedThing -----------------------------------------------------

    // The message's text.
    String toString() const override;
    String getName() const override;
    // "<Message>".
    String getQualifiedName() const override;
    // FUNCTION.
    Kind getKind() const override;
    // The MessageReflectionProvider instance.
    IReflectionProvider* getReflectionProvider() const override;
    ReflectorPtr getEnclosingScope() const override;
    // "<unknown>(0)".
    String getDefinitionLocation() const override;
    ReflectorPtr getMember(const String& name) const override;
    MemberList getMemberList() const override;
    PropertyList getPropertyList() const override;
    // NO_SUCH_PROPERTY with an empty description, for every name.
    ErrorReturn<PropertyDesc> getProperty(const String& name) const override;
    ReflectorPtr getOverriddenThing() const override;
    // 4: the message type and up to three arguments of the sender.
    size_t getArgCount() const override;
    TypeDescription getReturnType() const override;
    TypeDescription getArgType(size_t arg) const override;
    // Sends the message: PostOffice().submitMessage(this, args). SUCCESS with
    // an empty Variant; a send that cannot be delivered because the message
    // type would not fit in front of the arguments (five arguments of the
    // sender's own) is refused with CALL_FAILURE / WRONG_ARGUMENT_COUNT and an
    // error in the log.
    ErrorReturn<Variant> do_call(SavedArguments& args) const override;
    // Nothing is constructed: the invalid handle.
    Handle<Object> construct_a(IAllocator& allocator, AllocationCategory& category) const override;
    bool isSubclassOf(const ReflectorPtr& possibleSuperclass) const override;

private:
    // Static: nothing to count.
    void acquireRef() const override {}
    void releaseRef() const override {}

    String name;
};

// The provider named by every message type. It knows no names: message types
// cannot be looked up by text; code refers to the static objects, and scripts
// meet a message type as the first argument of a delivery. It is not added to
// the type registry.
class MessageReflectionProvider : public IReflectionProvider {
public:
    // Null for every name.
    ReflectorPtr getType(const String& classname) const override;
    ~MessageReflectionProvider() override;
};

// The one MessageReflectionProvider, created on the first call.
MessageReflectionProvider* getMessageReflectionProvider();

// ---- the message types of the program, in the order of their definition ----
// Arguments are listed as handlers receive them behind the message type.

// Gameplay: the player's own messages; the player defines their arguments.
extern MessageType PlayerFiredFlashlight;
extern MessageType PlayerPickedUpBatteries;

// Game pads (sent by the input system's pad poll).
extern MessageType ButtonPressed;    // button: one bit of the pad's button word (VT_INT64)
extern MessageType LeftJoyPos;       // x, y: left stick after the dead zone, -32768..32767 (VT_INT64 each)
extern MessageType RightJoyPos;      // x, y: right stick after the dead zone (VT_INT64 each)
extern MessageType LeftTriggerPos;   // value: left trigger, 0..255 (VT_INT64)
extern MessageType RightTriggerPos;  // value: right trigger, 0..255 (VT_INT64)

// Keyboard and mouse (sent by the input system).
extern MessageType KeyDownMessage;     // key: virtual-key code (VT_INT64)
extern MessageType KeyUpMessage;       // key: virtual-key code (VT_INT64)
extern MessageType MouseDownMessage;   // button 1..5 (VT_INT64), x, y (VT_FLOAT each)
extern MessageType MouseUpMessage;     // button 1..5 (VT_INT64), x, y (VT_FLOAT each)
extern MessageType MouseWheelMessage;  // delta (VT_INT64), x, y (VT_FLOAT each)
extern MessageType MousePos;           // down: left button held (VT_BOOL), x, y (VT_FLOAT each)
extern MessageType MouseMove;          // dx, dy: movement (VT_FLOAT each)

// Gameplay: the player's actions.
extern MessageType FlashlightOn;
extern MessageType PlayerCrouchMessage;
extern MessageType LeanLeftMessage;
extern MessageType LeanRightMessage;
extern MessageType LeanReturnMessage;
extern MessageType StopLeaningMessage;
extern MessageType DisplayHUDMessage;
