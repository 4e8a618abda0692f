#pragma once

#include "core/base/ErrorCode.h"
#include "core/math/Random.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <vector>

// A shared, loaded-once resource (a mesh, a texture, a font), handed out by
// the asset system under its name.
//
// An asset is made by its loader with status ASSET_NOT_READY; the concrete
// asset starts its own load and sets the status to the outcome when the load
// finishes. Users check the status before they use the asset's data.
//
// Code that wants to hear of the outcome adds a listener: a reflected callable
// called with the asset's handle and the listener's request ticket once the
// status is no longer ASSET_NOT_READY (at once, for an asset already
// finished).
class Asset : public Object {
    ENABLE_REFLECTOR_AND_DC(Asset)
public:
    struct ListenerData {
        ReflectorPtr callback;
        RequestHandle h;
        bool oneShot;  // forgotten after its first call
    };
    typedef std::vector<ListenerData> ListenerList;

    // The outcome of loading; ASSET_NOT_READY while the load is under way.
    ErrorCode getStatus() const { return status; }
    // Stores both words of `ec`. Any status other than ASSET_NOT_READY
    // finishes the load: the listeners are told, and one-shot listeners are
    // then forgotten.
    void setStatus(ErrorCode ec);
    // True once the load has finished, whatever its outcome.
    bool isFinished() const { return status.getCode() != ErrorCode::ASSET_NOT_READY; }

    // Calls `callback` with (Handle<Asset>, RequestHandle) when the load
    // finishes, or at once when it already has. A null callback is ignored.
    // A listener that is not one-shot is told of every later finished status.
    void addListener(ReflectorPtr callback, RequestHandle h, bool oneShot = true);
    const ListenerList& getListeners() const { return listeners; }

protected:
    Asset();
    ~Asset() override;

private:
    void notify(const ListenerData& listener);

    ErrorCode status;
    ListenerList listeners;
};
