#pragma once

#include "core/base/String.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <utility>
#include <vector>

class MessageType;
class Object;

// The handlers that one menu or screen component subscribes with the global
// post office: members of the component bound by name (so a subclass's
// override is the one reached), kept here so the component withdraws them
// all when it dies instead of leaving dead receivers in the post office.
class GlobalSubscriptions {
public:
    GlobalSubscriptions() = default;
    ~GlobalSubscriptions();
    GlobalSubscriptions(const GlobalSubscriptions&) = delete;
    GlobalSubscriptions& operator=(const GlobalSubscriptions&) = delete;

    // Binds `member` of `owner` and subscribes it to `type`. A member that is
    // subscribed to that type already is not subscribed again (a second load
    // step must not double the calls).
    void subscribe(Object& owner, MessageType& type, const char* member);
    // Withdraws every handler subscribed through this object.
    void withdrawAll();
    bool empty() const { return entries.empty(); }

private:
    struct Entry {
        MessageType* type;
        String member;
        ReflectorPtr handler;
    };
    std::vector<Entry> entries;
};
