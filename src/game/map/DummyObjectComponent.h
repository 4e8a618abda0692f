#pragma once

#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/PythonObject.h"

#include <cstdint>
#include <vector>

class DebugCollectorComponent;
class TransformComponent;

// An unseen walker (component key "dummy"; it does not run while the level
// is stopped): it steers along its dummy points and shows its progress by
// sound and footprints instead of a body. Each time it has moved more than
// footstepLength it sets down a footprint beside its path, left and right in
// turn, and plays "Footstep" through its "sound"; when it stops, its two
// feet come to rest beside it and each makes one last footstep a moment
// later. Footprints age; debug drawing shows them fading.
//
// The entity also carries "transform", "steering", "boundingVolume" (whose
// hit box width sets the stance) and "sound"; a step that needs one that is
// missing does nothing. The points are edited through the properties
// numDummyPoints, currDummyPointIndex and currDummyPoint and saved with the
// map through the property "savedPoints".
class DummyObjectComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(DummyObjectComponent)
public:
    enum Footfall : int32_t { Left = 0, Right = 1 };

    // One footprint, or a foot at rest (whose time is the clock toward its
    // last sound).
    struct Footstep {
        Vec4 position;
        Seconds time;
    };
    typedef std::vector<Vec4> DummyPointCont;
    typedef std::vector<Footstep> FootstepCont;

    // Measures the next stride from where the walker stands.
    void onLoadComplete() override;
    // One frame of walking or of resting.
    void doFrame() override;
    // The points (blue to white), the footprints (red fading to black) and,
    // at rest, both feet (red once their last sound has played).
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    // Puts the feet at rest and ends the walk.
    void stopWalking();
    // Marks "savedPoints" as an edited property of the component's pattern,
    // so the points are saved with the map.
    void markPointsForSaving();
    void playFootstepSound();
    // Both feet beside the walker, their last sounds due in 1/6 and 7/17 of
    // footstepFadeTime; the next footprint is the left one.
    void updateStationaryFootPositions();

    // True starts (or resumes) the walk at the point it was walking to; a
    // walk covers the points once.
    void setFollowPoints(bool follow) { followPoints = follow; }
    bool getFollowPoints() const { return followPoints; }
    // A new Python list of the points, in order.
    PythonObject getSavedPoints() const;
    // Appends every point of the Python sequence, each at height 0.1. An item
    // that is not a point raises to the script (those before it stay).
    void setSavedPoints(PythonObject points);
    uint32_t getCurrDummyPointIndex() const { return currDummyPointIndex; }
    // Ignored unless below the number of points.
    void setCurrDummyPointIndex(uint32_t newPoint);
    // (0, 0, 0, 0) when there are no points.
    Vec4 getCurrDummyPoint() const;
    // Moves the current point (to height 0.1) and marks the points for
    // saving; nothing when there are no points.
    void setCurrDummyPoint(Vec4 point);
    uint32_t getNumDummyPoints() const { return static_cast<uint32_t>(dummyPoints.size()); }
    // Drops points from the end or adds points where the walker stands; 0
    // changes nothing.
    void setNumDummyPoints(uint32_t numPoints);
    void setFootstepLength(float length) { footstepLength = length; }
    void setFootstepFadeTime(Seconds fadeTime) { footstepFadeTime = fadeTime; }

    const FootstepCont& getFootsteps() const { return footsteps; }
    const Footstep& getLeftStationaryFoot() const { return leftStationaryFoot; }
    const Footstep& getRightStationaryFoot() const { return rightStationaryFoot; }
    uint32_t getCurrFollowIndex() const { return currFollowIndex; }

protected:
    DummyObjectComponent();
    ~DummyObjectComponent() override;

private:
    void placeFootstep(const TransformComponent& transform);
    // Half the width of the bounding volume's hit box (0 without one).
    float halfStance() const;
    // The foot `offset` to the walker's right along its own x axis, on the
    // ground (the walker's height is not added).
    Vec4 footBeside(const TransformComponent& transform, float offset) const;
    // Settles one resting foot for a frame of dt seconds.
    void settle(Footstep& foot, Seconds dt);

    bool followPoints;
    uint32_t currFollowIndex;
    uint32_t currDummyPointIndex;
    Footfall currFootfall;
    float footstepLength;
    Seconds footstepFadeTime;
    Vec4 prevFootstepPos;
    Footstep leftStationaryFoot;
    Footstep rightStationaryFoot;
    DummyPointCont dummyPoints;
    FootstepCont footsteps;
};
