#pragma once

#include "ai/path/GridCell.h"
#include "core/math/Random.h"
#include "core/object/Handle.h"

#include <cstdint>

class Entity;

enum RequestPriority : int32_t {
    RP_Normal = 0,
    RP_High = 1,
    RP_Urgent = 2,
};

enum PathStatus : int32_t {
    PS_InProgress = 0,
    PS_Succeeded = 1,
    PS_Failed = 2,
    PS_Unknown = 3,
};

// One entity's request for a path to a cell of its map's main path grid.
// The ticket ties a delivered outcome to the submission it answers: a path
// component only accepts the outcome of its current ticket.
class PathRequest {
public:
    PathRequest() : priority(RP_Normal), timeInQueue(0.0), rubberbanding(true), saturation(true) {}
    PathRequest(Handle<Entity> entityHandle, GridCell destHex, int priorityLevel = RP_Normal,
                bool doRubberbanding = true, bool applySatMap = true)
        : hEntity(entityHandle),
          destination(destHex),
          priority(priorityLevel),
          timeInQueue(0.0),
          rubberbanding(doRubberbanding),
          saturation(applySatMap) {}

    Handle<Entity> hEntity;
    GridCell destination;
    int32_t priority;
    double timeInQueue;
    bool rubberbanding;
    bool saturation;
    RequestHandle ticket = kNoRequest;
};
