#pragma once

#include "core/level/AbstractComponent.h"
#include "core/message/PostOffice.h"
#include "reflection/runtime/EnableReflector.h"

// The message router of one level: the component "postOffice" of the level's
// entity "BranchPostOffice". The global post office hands every message on to
// the one of the current level after its own handlers, so handlers subscribed
// here hear the messages only while their level is current, and leave with
// the level's object tree.
//
// Same rules as the global post office (PostOffice_): handlers are ordered by
// address, leave only when a call to them fails, and may subscribe during a
// delivery. Scripts subscribe through the reflected registerMessageHandler;
// submitMessage and the table are not reachable from scripts.
class BranchPostOffice : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(BranchPostOffice)
public:
    // Subscribes `handler` to `messageType` at this level. A null type or
    // handler is refused with an error in the log.
    void registerMessageHandler(ReflectorPtr messageType, ReflectorPtr handler);

    // Delivers a message to this level's handlers (no forwarding). Called by
    // the global post office with the sender's own arguments; refuses (false,
    // error in the log) what PostOffice_::submitMessage refuses.
    bool submitMessage(const ReflectorPtr& messageType, const SavedArguments& sa);

    // Read-only view of the table, for tools and tests (not reflected).
    const ListenerSetMap& getListeners() const { return listeners; }

protected:
    BranchPostOffice();
    ~BranchPostOffice() override;

private:
    ListenerSetMap listeners;
};
