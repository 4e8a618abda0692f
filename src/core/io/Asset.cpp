#include "core/io/Asset.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "reflection/runtime/IReflectedThing.h"

Asset::Asset() : status(ErrorCode::ASSET_NOT_READY), listeners() {}

Asset::~Asset() = default;

void Asset::setStatus(ErrorCode ec) {
    status = ec;
    if (!isFinished() || listeners.empty())
        return;
    // A listener may add listeners, change the status again or murder the
    // asset: the calls go over a copy, and the one-shot listeners are dropped
    // before anyone is called.
    ListenerList toCall = listeners;
    std::erase_if(listeners, [](const ListenerData& l) { return l.oneShot; });
    Handle<Asset> self = getTypedHandle();
    for (const ListenerData& listener : toCall) {
        notify(listener);
        if (!self.lookup())
            return;  // the asset was destroyed by a listener
    }
}

void Asset::addListener(ReflectorPtr callback, RequestHandle h, bool oneShot) {
    KV_CHECK_LOG(callback, Logger_::I_WARNING, , "Asset::addListener: no callback given; ignored.");
    ListenerData listener{callback, h, oneShot};
    if (isFinished()) {
        // Too late to wait for the load: tell the listener now.
        if (!oneShot)
            listeners.push_back(listener);
        notify(listener);
        return;
    }
    listeners.push_back(listener);
}

void Asset::notify(const ListenerData& listener) {
    ErrorReturn<Variant> result = listener.callback->call(getTypedHandle(), listener.h);
    if (!result.code.succeeded())
        KV_LOG(Logger_::I_WARNING, formatText("Asset listener %s of %s failed: %s", listener.callback->toString(),
                                              getName(), result.code.toString()));
}
