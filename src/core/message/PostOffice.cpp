#include "core/message/PostOffice.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/message/BranchPostOffice.h"
#include "core/object/FrameInProgressScope.h"
#include "core/object/Object.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/PartialFunctionApplication.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

String describe(const ReflectorPtr& thing) {
    return thing ? thing->toString() : "<null>"_s;
}

// A partial application puts its bound arguments in front of the delivery;
// when both together overflow the slots the handler cannot be called with
// this message at all. That is the sender's fault, not the handler's, so the
// handler is not called and keeps its subscription.
bool overflowsBoundHandler(const ReflectorPtr& handler, size_t deliveryCount) {
    const auto* partial = dynamic_cast<const PartialFunctionApplication*>(handler.get());
    if (!partial)
        return false;
    return !SavedArguments::fits(partial->getBoundArguments().getArgCount() + deliveryCount);
}

// Handlers withdrawn while a delivery runs: the delivery holds them outside
// the table and must not put them back after their call. Emptied when the
// outermost delivery ends.
std::vector<ReflectorPtr> withdrawnDuringDelivery;
int deliveryDepth = 0;

bool withdrawnMeanwhile(const ReflectorPtr& handler) {
    for (const ReflectorPtr& h : withdrawnDuringDelivery)
        if (h == handler)
            return true;
    return false;
}

struct DeliveryScope {
    DeliveryScope() { ++deliveryDepth; }
    ~DeliveryScope() {
        if (--deliveryDepth == 0)
            withdrawnDuringDelivery.clear();
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
};

}  // namespace

// ---- shared routing ----------------------------------------------------------------

namespace core_detail {

bool registerHandler(ListenerSetMap& listeners, const ReflectorPtr& messageType, const ReflectorPtr& handler,
                     const char* who) {
    KV_CHECK_LOG(messageType && handler, Logger_::I_ERROR, false, "%s: refused to subscribe %s to %s: %s is null.", who,
                 describe(handler), describe(messageType), (messageType ? "the handler" : "the message type"));
    listeners[messageType].insert(handler);
    return true;
}

size_t handlerCount(const ListenerSetMap& listeners, const ReflectorPtr& messageType) {
    auto entry = listeners.find(messageType);
    return entry == listeners.end() ? 0 : entry->second.size();
}

bool checkSendFits(const ReflectorPtr& messageType, const SavedArguments& sa, const char* who) {
    KV_CHECK_LOG(messageType, Logger_::I_ERROR, false, "%s: refused to deliver a message without a message type.", who);
    // The message type goes in front of the sender's arguments.
    KV_CHECK_LOG(!sa.isOverfull() && SavedArguments::fits(sa.getArgCount() + 1), Logger_::I_ERROR, false,
                 "%s: refused to send %s with %u arguments: a message carries at "
                 "most %u arguments behind its type (at most %u for handlers "
                 "bound to an object).",
                 who, messageType->toString(), sa.getArgCount(), maxCallArgs - 1, maxCallArgs - 2);
    return true;
}

void deliver(ListenerSetMap& listeners, const ReflectorPtr& messageType, const SavedArguments& sa) {
    auto entry = listeners.find(messageType);
    if (entry == listeners.end() || entry->second.empty())
        return;
    // Entries are never erased and the map's nodes stay put when it grows, so
    // this reference survives handlers that subscribe to other types.
    ListenerSet& live = entry->second;

    const size_t deliveryCount = sa.getArgCount() + 1;
    SavedArguments delivery(deliveryCount);
    delivery[0].set(messageType);
    for (size_t i = 1; i < deliveryCount; ++i)
        delivery[i] = sa[i - 1];

    // The handlers of this delivery leave the table; each one that succeeds
    // goes back. Handlers subscribed meanwhile land in the (emptied) live set
    // and are first called by the next send.
    ListenerSet pending = std::move(live);
    live.clear();
    DeliveryScope scope;

    bool overflowReported = false;
    for (const ReflectorPtr& handler : pending) {
        if (overflowsBoundHandler(handler, deliveryCount)) {
            if (!overflowReported) {
                KV_LOG(Logger_::I_ERROR, formatText("Message %s sent with %u arguments: too many for a "
                                                    "handler bound to an object (at most %u); such "
                                                    "handlers were skipped.",
                                                    messageType->toString(), sa.getArgCount(), maxCallArgs - 2));
                overflowReported = true;
            }
            live.insert(handler);
            continue;
        }
        // Each handler gets its own copy: a callee may change its arguments.
        SavedArguments args = delivery;
        // A Python error or C++ exception inside the handler is reported here
        // and becomes CALL_FAILURE, which unsubscribes the handler.
        ErrorReturn<Variant> result = callFromEngine(handler, args);
        if (result.code.succeeded() && !withdrawnMeanwhile(handler))
            live.insert(handler);
    }
    // `pending` goes here, releasing the handlers that failed.
}

}  // namespace core_detail

// ---- the global post office ----------------------------------------------------------

PostOffice_& PostOffice() {
    static PostOffice_ instance;
    return instance;
}

void PostOffice_::registerMessageHandler(ReflectorPtr messageType, ReflectorPtr handler) {
    core_detail::registerHandler(listeners, messageType, handler, "PostOffice");
}

void PostOffice_::unregisterMessageHandler(const ReflectorPtr& messageType, const ReflectorPtr& handler) {
    auto entry = listeners.find(messageType);
    if (entry != listeners.end())
        entry->second.erase(handler);
    if (deliveryDepth > 0 && handler)
        withdrawnDuringDelivery.push_back(handler);
}

bool PostOffice_::submitMessage(const ReflectorPtr& messageType, const SavedArguments& sa) {
    if (!core_detail::checkSendFits(messageType, sa, "PostOffice"))
        return false;

    // Handlers run with raw pointers to this table and to the level's post
    // office up the stack: a cremation they ask for waits until the send is
    // over (a frame, when the send happens inside one).
    FrameInProgressScope deliveryInProgress;

    core_detail::deliver(listeners, messageType, sa);

    // Every message also reaches the current level, whether or not anybody
    // here listened to it. The level is looked up after the global handlers
    // ran, since they may have changed it.
    Handle<Object> branchHandle = getObjectByPath("c:/BranchPostOffice/postOffice"_s);
    if (BranchPostOffice* branch = unchecked_handle_cast<BranchPostOffice>(branchHandle).lookup().get())
        branch->submitMessage(messageType, sa);
    return true;
}

void PostOffice_::clear() {
    for (auto& entry : listeners) {
        ListenerSet dropped = std::move(entry.second);
        entry.second.clear();
    }
}
