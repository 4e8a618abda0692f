/*
 * Binds component members by name, registers them with the global post office, and records each
 * type, name and bound handler so that exactly that handler can be unregistered later.
 */
#include "game/menus/GlobalSubscriptions.h"

#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "core/object/Object.h"

GlobalSubscriptions::~GlobalSubscriptions() {
    withdrawAll();
}

void GlobalSubscriptions::subscribe(Object& owner, MessageType& type, const char* member) {
    const String name = String::copyFrom(member);
    for (const Entry& e : entries)
        if (e.type == &type && e.member == name)
            return;
    // The entry keeps this bound handler because withdrawAll gives the same object back to
    // unregisterMessageHandler.
    ReflectorPtr handler = owner.bind(name);
    PostOffice().registerMessageHandler(ReflectorPtr(&type), handler);
    entries.push_back(Entry{&type, name, handler});
}

void GlobalSubscriptions::withdrawAll() {
    std::vector<Entry> leaving;
    // Swapping first empties entries before any unregistering starts, so a subscribe made
    // meanwhile goes into a fresh list.
    leaving.swap(entries);
    for (const Entry& e : leaving)
        PostOffice().unregisterMessageHandler(ReflectorPtr(e.type), e.handler);
}
