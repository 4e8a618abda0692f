/*
 * While followPoints is set, the walker steers toward its dummy points in turn. Whenever it has
 * moved more than footstepLength on the ground since the last print, it drops a footprint on
 * alternating sides and plays a footstep sound. Reaching the last point, or having none, stops the
 * walk. The two resting feet are then set beside the walker with staggered clocks, and while it
 * stands each foot plays one sound when its clock passes footstepFadeTime. Script edits of the
 * points record "savedPoints" for saving. Debug drawing shows points, prints and resting feet.
 */
#include "game/map/DummyObjectComponent.h"

#include "ai/steering/SteeringComponent.h"
#include "audio/sound/SoundComponent.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/python/PythonSequences.h"

#include <cmath>

namespace {

// The height given to points stored by setSavedPoints and setCurrDummyPoint.
constexpr float kPointHeight = 0.1f;

// Where the walker stands, on the ground.
Vec4 horizontal(const Vec4& p) {
    // Drops the height but keeps w, so step distances compare ground positions.
    return Vec4(p.x, 0.0f, p.z, p.w);
}

}  // namespace

// The fade time and the resting feet's clocks start at 0, so a walker that
// its script has not set up yet stays silent.
DummyObjectComponent::DummyObjectComponent()
    : followPoints(false),
      currFollowIndex(0),
      currDummyPointIndex(0),
      currFootfall(Left),
      footstepLength(0.0f),
      footstepFadeTime(0.0),
      prevFootstepPos(0, 0, 0, 0),
      leftStationaryFoot{Vec4(0, 0, 0, 0), 0.0},
      rightStationaryFoot{Vec4(0, 0, 0, 0), 0.0} {}

DummyObjectComponent::~DummyObjectComponent() = default;

void DummyObjectComponent::onLoadComplete() {
    // The first step is measured from where the walker stands at load.
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get())
        prevFootstepPos = horizontal(t->getPosition());
}

void DummyObjectComponent::doFrame() {
    const Seconds dt = levelFrameSeconds(*this);

    if (followPoints) {
        TransformComponent* transform = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
        SteeringComponent* steering = getSiblingAs<SteeringComponent>("steering"_s).lookup().get();
        // This also covers followPoints being set while there are no points.
        if (currFollowIndex >= dummyPoints.size()) {
            // Nothing (left) to walk to: the walk ends as at its last point.
            stopWalking();
        } else if (transform && steering) {
            const Vec4 target = dummyPoints[currFollowIndex];
            // The index moves only on arrival, so at most one point is passed per frame.
            if (steering->hasArrived(target)) {
                ++currFollowIndex;
                if (currFollowIndex >= dummyPoints.size())
                    stopWalking();
            } else {
                steering->updateSeek(target, 1.0f, Vec4(0, 0, 0, 0), false);
                const Vec4 h = horizontal(transform->getPosition());
                const Vec4 d = h - prevFootstepPos;
                // The length over all four components. y is 0 on both sides, so a change in w
                // counts too. Example: from (0,0,0,1) to (0.3,0,0.4,1) the length is 0.5; with
                // footstepLength 0 any movement makes a step.
                if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w) > footstepLength) {
                    placeFootstep(*transform);
                    playFootstepSound();
                    // Moves only when a step is placed, so small moves add up until one exceeds
                    // footstepLength.
                    prevFootstepPos = h;
                }
            }
        }
    } else {
        settle(rightStationaryFoot, dt);
        settle(leftStationaryFoot, dt);
    }
    // Prints age every frame, walking or standing, and are never removed from the list.
    for (Footstep& footprint : footsteps)
        footprint.time += dt;
}

// A foot below the fade time keeps counting. The first frame it is past the fade time it plays one
// sound and is pinned to the fade time exactly, so neither branch runs again. With a fade time of
// 0 and a clock of 0 it stays silent.
void DummyObjectComponent::settle(Footstep& foot, Seconds dt) {
    if (footstepFadeTime > foot.time) {
        foot.time += dt;
    } else if (foot.time > footstepFadeTime) {
        playFootstepSound();
        foot.time = footstepFadeTime;
    }
}

float DummyObjectComponent::halfStance() const {
    BoundingVolume* volume = getSiblingAs<BoundingVolume>("boundingVolume"_s).lookup().get();
    // Half the hit box's x size; without a bounding volume both feet fall on the walker's centre.
    return volume ? 0.5f * volume->getHitBox().x : 0.0f;
}

Vec4 DummyObjectComponent::footBeside(const TransformComponent& transform, float offset) const {
    const Vec4 turned = transform.getOrientation().generateRotation() * Vec4(offset, 0.0f, 0.0f, 0.0f);
    const Vec4 p = transform.getPosition();
    // The turned offset is added to the position in x, z and w. y is the turned offset's alone, so
    // the foot is not raised to the walker's height.
    return Vec4(turned.x + p.x, turned.y, turned.z + p.z, turned.w + p.w);
}

void DummyObjectComponent::placeFootstep(const TransformComponent& transform) {
    const float half = halfStance();
    float offset;
    // Sides alternate, starting from whatever currFootfall holds. After stopWalking the next print
    // goes on the left, at −half.
    if (currFootfall == Left) {
        offset = -half;
        currFootfall = Right;
    } else {
        offset = half;
        currFootfall = Left;
    }
    footsteps.push_back(Footstep{footBeside(transform, offset), 0.0});
}

void DummyObjectComponent::updateStationaryFootPositions() {
    // Different fractions of the fade time stagger the two resting sounds. Example: with a fade
    // time of 1 s, right passes it after about 0.17 s and left after about 0.41 s.
    rightStationaryFoot.time = footstepFadeTime * 0.8333333333333334;
    leftStationaryFoot.time = footstepFadeTime * 0.5882352941176471;
    currFootfall = Left;
    TransformComponent* transform = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    if (!transform)
        return;
    const float half = halfStance();
    rightStationaryFoot.position = footBeside(*transform, half);
    leftStationaryFoot.position = footBeside(*transform, -half);
}

void DummyObjectComponent::stopWalking() {
    // The feet are placed from the current transform before following stops.
    updateStationaryFootPositions();
    followPoints = false;
}

void DummyObjectComponent::playFootstepSound() {
    // Without a "sound" sibling, steps are silent.
    if (SoundComponent* sound = getSiblingAs<SoundComponent>("sound"_s).lookup().get())
        sound->playSoundEffect("Footstep"_s);
}

void DummyObjectComponent::markPointsForSaving() {
    addToAttributeSet(getPattern(), "_editedProps", "savedPoints"_s);
}

// Copies the points out as Vec4 Variants in a new Python list.
PythonObject DummyObjectComponent::getSavedPoints() const {
    std::vector<Variant> points;
    points.reserve(dummyPoints.size());
    for (const Vec4& p : dummyPoints)
        points.emplace_back(p);
    return makePythonList(points);
}

void DummyObjectComponent::setSavedPoints(PythonObject points) {
    // Appends to the existing points. It stops at the first item that is not a Vec4, keeping those
    // before it, and gives no warning.
    forEachItem(points, [this](const Variant& item) {
        ErrorReturn<Vec4> point = item.get<Vec4>();
        if (!point.code.succeeded())
            return false;
        point.value.y = kPointHeight;
        dummyPoints.push_back(point.value);
        return true;
    });
}

void DummyObjectComponent::setCurrDummyPointIndex(uint32_t newPoint) {
    // An index past the end is ignored.
    if (newPoint < dummyPoints.size())
        currDummyPointIndex = newPoint;
}

Vec4 DummyObjectComponent::getCurrDummyPoint() const {
    // With no points the zero vector is returned.
    if (dummyPoints.empty())
        return Vec4(0, 0, 0, 0);
    return dummyPoints[currDummyPointIndex];
}

void DummyObjectComponent::setCurrDummyPoint(Vec4 point) {
    if (dummyPoints.empty())
        return;
    point.y = kPointHeight;
    dummyPoints[currDummyPointIndex] = point;
    markPointsForSaving();
}

void DummyObjectComponent::setNumDummyPoints(uint32_t numPoints) {
    // Zero is ignored, so at least one point always remains once any exist.
    if (numPoints == 0)
        return;
    TransformComponent* transform = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    const Vec4 p = transform ? transform->getPosition() : Vec4(0, 0, 0, 1);
    // Shrinking cuts from the end. Growing adds points at the walker's ground position with y 0
    // and w 1, not at kPointHeight. The index is then clamped. Example: 5 points at index 4, set
    // to 3, give index 2.
    if (dummyPoints.size() > numPoints)
        dummyPoints.resize(numPoints);
    while (dummyPoints.size() < numPoints)
        dummyPoints.push_back(Vec4(p.x, 0.0f, p.z, 1.0f));
    if (currDummyPointIndex >= dummyPoints.size())
        currDummyPointIndex = static_cast<uint32_t>(dummyPoints.size() - 1);
    markPointsForSaving();
}

void DummyObjectComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!collector)
        return;
    const Vec4 none(0, 0, 0, 0);
    const float n = static_cast<float>(dummyPoints.size());
    for (size_t i = 0; i < dummyPoints.size(); ++i) {
        // Shade i/n: the first point is pure blue, and later points move toward white. n is never
        // 0 inside the loop.
        const float shade = static_cast<float>(i) / n;
        collector->addVector3D(LS_VECTOR, dummyPoints[i], none, Vec4(shade, shade, 1.0f, 1.0f));
    }
    for (const Footstep& footprint : footsteps) {
        // A walker not set up yet (no fade time) shows its prints black.
        const float a = footstepFadeTime > 0.0 ? static_cast<float>(1.0 - footprint.time / footstepFadeTime) : 0.0f;
        collector->addVector3D(LS_VECTOR, footprint.position, none, Vec4(a, 0.0f, 0.0f, 1.0f));
    }
    if (followPoints)
        return;
    for (const Footstep* foot : {&rightStationaryFoot, &leftStationaryFoot}) {
        // A foot pinned at the fade time by settle is drawn red; one still counting is drawn
        // black.
        const float red = foot->time == footstepFadeTime ? 1.0f : 0.0f;
        collector->addVector3D(LS_VECTOR, foot->position, none, Vec4(red, 0.0f, 0.0f, 1.0f));
    }
}
