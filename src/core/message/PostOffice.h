#pragma once

#include "reflection/runtime/ReflectorPtr.h"
#include "reflection/runtime/SavedArguments.h"

#include <cstddef>
#include <set>
#include <unordered_map>

// The handlers of one message type, ordered by the address of the handler
// object, without duplicates. The set holds one reference on each handler.
typedef std::set<ReflectorPtr> ListenerSet;
// Message type (by identity of the thing) to its handlers. An entry appears
// on the first registration for its type and is never removed, even once its
// set is empty.
typedef std::unordered_map<ReflectorPtr, ListenerSet> ListenerSetMap;

// The global message router, reached through PostOffice().
//
// A send calls every handler of the message type with the message type
// followed by the sender's arguments, in ascending order of the handlers'
// addresses, and then hands the message on to the current level's post office
// (the component "postOffice" of the level's child "BranchPostOffice"),
// whether or not any global handler was called.
//
// A handler leaves when it is withdrawn (unregisterMessageHandler, what a
// component does when it dies) or when a call to it fails (for a bound
// member, once its object is gone). A Python error or C++ exception
// raised inside a handler is reported with its traceback and counts as a
// failed call; delivery goes on with the next handler.
//
// Delivery takes the handler set out of the table and puts each handler back
// after its successful call, so handlers may subscribe (or fail) during a
// delivery: a handler subscribed meanwhile is first called by the next send,
// and a nested send of the same type reaches only the handlers already put
// back and those subscribed since. Handlers run as part of a frame
// (FrameInProgressScope): a cremation one of them asks for is carried out
// once the send is over, never under the running delivery.
//
// The current level is the one that "c:/" paths start at: the game loop's
// current level.
class PostOffice_ {
public:
    // Subscribes `handler` to `messageType`. Subscribing the same handler
    // object again changes nothing. A null type or handler is refused with an
    // error in the log.
    void registerMessageHandler(ReflectorPtr messageType, ReflectorPtr handler);
    // Withdraws `handler` (the same thing that was subscribed) from
    // `messageType`; nothing when it is not subscribed. A handler withdrawn
    // while its own delivery runs is called no more from the next send on.
    void unregisterMessageHandler(const ReflectorPtr& messageType, const ReflectorPtr& handler);

    // Delivers a message: the global handlers, then the current level's
    // branch post office with the same type and the sender's own arguments.
    // `sa` holds the sender's arguments only. A null type, or arguments that
    // leave no slot for the message type (five or more, or an overfull
    // SavedArguments), are refused with an error in the log and delivered to
    // nobody; the answer is false then, true otherwise.
    bool submitMessage(const ReflectorPtr& messageType, const SavedArguments& sa);

    // Read-only view of the table, for tools and tests.
    const ListenerSetMap& getListeners() const { return listeners; }

    // Releases every handler (entries stay, with empty sets). For shutdown
    // code that must drop handler references while the engine still stands.
    void clear();

private:
    PostOffice_() = default;
    ~PostOffice_() = default;
    PostOffice_(const PostOffice_&) = delete;
    PostOffice_& operator=(const PostOffice_&) = delete;

    friend PostOffice_& PostOffice();

    ListenerSetMap listeners;
};

// The global post office, created on the first call.
PostOffice_& PostOffice();

// The routing shared by the global and the level post offices.
namespace core_detail {

// Inserts `handler` in the set of `messageType`, creating the entry when
// missing. False (with an error in the log naming `who`) for a null type or
// handler.
bool registerHandler(ListenerSetMap& listeners, const ReflectorPtr& messageType, const ReflectorPtr& handler,
                     const char* who);

// Handlers subscribed to `messageType` in `listeners` (0 without an entry).
size_t handlerCount(const ListenerSetMap& listeners, const ReflectorPtr& messageType);

// True when a message of `argCount` arguments of its own has room for the
// message type in front of them; otherwise reports it (naming the type and
// `who`) and answers false.
bool checkSendFits(const ReflectorPtr& messageType, const SavedArguments& sa, const char* who);

// Calls every handler of `messageType` in `listeners` with the message type
// followed by the arguments of `sa`, keeping the handlers whose call
// succeeds. The caller has checked the type and the argument count.
void deliver(ListenerSetMap& listeners, const ReflectorPtr& messageType, const SavedArguments& sa);

}  // namespace core_detail
