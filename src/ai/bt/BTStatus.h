#pragma once

#include "core/object/Handle.h"

#include <cstdint>

class Entity;

// What a behaviour-tree node answers for one tick.
enum StatusCode : int64_t {
    SC_Success = 0,        // finished and succeeded
    SC_Failure = 1,        // finished and failed
    SC_NeedMoreTime = 2,   // still running: run it again next tick
    SC_Undefined = 3,      // no result (undecided, or a status the node does not map)
    SC_InvalidHandle = 4,  // something the node needed did not resolve
};

// What an action's update answers; the action leaf maps it to a StatusCode.
enum ActionStatus : int32_t {
    AS_InProgress = 0,
    AS_Complete = 1,
    AS_Failed = 2,
    AS_InvalidHandle = 3,
};

// Plain functions of the entity that owns the tree, run by the leaves.
typedef ActionStatus (*BTActionFn)(Handle<Entity> hEntity);
typedef StatusCode (*BTConditionFn)(Handle<Entity> hEntity);

// What an action leaf answers for an action's status: in progress
// SC_NeedMoreTime, complete SC_Success, failed SC_Failure, anything else
// SC_Undefined.
inline StatusCode statusOfAction(int64_t s) {
    switch (s) {
        case AS_InProgress:
            return SC_NeedMoreTime;
        case AS_Complete:
            return SC_Success;
        case AS_Failed:
            return SC_Failure;
        default:
            return SC_Undefined;
    }
}
