#include "physics/bodies/DoorPhysics.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/AbstractComponent.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "physics/triggers/NamedCalls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;

// A hinge axis is a direction only, but its length must be more than
// EPSILON, below which the engine's normalising leaves a vector as it is
// (the door would hardly turn), and at most this, well short of where its
// squared length overflows a float (from about 1.8e19; the axis then
// normalises to zero and the door stands still).
constexpr double kLongestPivot = 1e18;

// The door's swing speed when none is given (rad/s): a quarter turn in just
// over a second.
constexpr float kDefaultClosingVelocity = 1.5315264f;

// The slowest closing speed taken: a quarter turn in under three minutes.
// Far slower, a short sub-step would turn the door by less than a float can
// add to its angle, and it would never shut.
constexpr float kSlowestClosingVelocity = 0.01f;

// The fastest swing a step can show: from the stop to closed within one step
// of 1/60 s, the longest sub-step. Any faster looks the same (the door
// reaches its stop, or closes, in one step) and only makes its numbers
// larger.
constexpr float kFastestClosingVelocity = kQuarterTurn * 60.0f;

// How far from closed a closing door comes to rest at most. A step that
// would carry it through its closed angle leaves it at its last angle before
// it; that is never further than the step of the default speed in 1/60 s
// (so a door at that speed stops where it always did), and a faster door
// comes to rest this far from closed, shut, not where its last step began.
constexpr float kLargestShutGap = kDefaultClosingVelocity * static_cast<float>(1.0 / 60.0);

// The swing angle that stands where `angle` does, a whole number of turns
// off, brought within the swing's range: a quarter turn either way of the
// closed angle, the limits of the opening.
float swingAngleInRange(float angle) {
    const double place = std::remainder(static_cast<double>(angle), 2.0 * std::numbers::pi);
    return std::clamp(static_cast<float>(place), -kQuarterTurn, kQuarterTurn);
}

}  // namespace

DoorPhysics::DoorPhysics()
    : offsetAngle(0.0f),
      pivot(0.0f, -1.0f, 0.0f, 0.0f),
      pivotPosition(0.5f, 0.0f, 0.0f, 0.0f),
      prevAngle(0.0f),
      closedAngle(0.0f),
      closedBase(),
      targetAngle(0.0f),
      closingVelocity(kDefaultClosingVelocity),
      opening(false),
      closeDirection(1),
      locked(false) {}

DoorPhysics::~DoorPhysics() = default;

Vec4 DoorPhysics::hingeAxis() const {
    // setPivot keeps the axis long enough to normalise and short enough not
    // to overflow on the way.
    Vec4 axis(pivot.x, pivot.y, pivot.z, 0.0f);
    axis.normalize();
    return axis;
}

Quaternion DoorPhysics::rotationAboutPivot(float angle) const {
    const Vec4 axis = hingeAxis();
    const float s = std::sin(angle / 2.0f);
    return Quaternion(std::cos(angle / 2.0f), axis.x * s, axis.y * s, axis.z * s);
}

Quaternion DoorPhysics::orientationAt(float swing) const {
    return rotationAboutPivot(closedAngle + swing) * closedBase;
}

void DoorPhysics::takeSwingAngle(float angle) {
    // A door never stands further open than its open limits, so an angle
    // beyond them is a broken value: closing from 100 rad would spin the
    // door back for a minute, and the step's limits would turn it far from
    // where its angle says. It is brought into the range, to the same place
    // when it is a whole number of turns off.
    const float inRange = swingAngleInRange(angle);
    if (inRange != angle)
        KV_LOG(Logger_::I_WARNING,
               formatText("%s: the swing angle %g is outside the door's swing, from %g to %g; the door stands at %g.",
                          bodyName(), angle, -kQuarterTurn, kQuarterTurn, inRange));
    prevAngle = inRange;
}

void DoorPhysics::standAtSwingAngle() {
    if (TransformComponent* tc = transComp.lookup().get())
        tc->setOrientation(orientationAt(prevAngle));
}

void DoorPhysics::playDoorSound(const String& sound) {
    NamedCalls::callMember(unchecked_handle_cast<Object>(getSibling("sound"_s)), "playSoundEffect"_s, {Variant(sound)});
}

void DoorPhysics::onLoadComplete() {
    setTransformComponent();
    takeSwingAngle(prevAngle);
    standAtSwingAngle();
}

void DoorPhysics::openDoor(Handle<AbstractComponent> other) {
    if (opening)
        return;
    if (locked) {
        playDoorSound("DoorLocked"_s);
        return;
    }
    AbstractComponent* player = other.lookup().get();
    if (!player)
        return;
    Entity* playerEntity = checked_handle_cast<Entity>(player->getParent()).lookup().get();
    TransformComponent* playerTransform =
        playerEntity ? playerEntity->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    TransformComponent* doorTransform = transComp.lookup().get();
    if (!playerTransform || !doorTransform)
        return;

    Vec4 facing = doorTransform->getOrientation().generateRotation().getColumn(0);
    Vec4 toPlayer = playerTransform->getPosition() - doorTransform->getPosition();
    facing.y = 0.0f;
    toPlayer.y = 0.0f;
    facing.normalize();
    toPlayer.normalize();
    // The door swings about its hinge, turning the way that takes it away
    // from the player when seen from above: about -y from the side where the
    // cross product points up, about +y from the other. The hinge axis is
    // taken the way it points up (a level hinge either way) so that a door
    // hung on +y swings as one hung on -y does.
    Vec4 upAxis = hingeAxis();
    if (upAxis.y < 0.0f)
        upAxis *= -1.0f;
    if (facing.z * toPlayer.x - facing.x * toPlayer.z > 0.0f) {
        closeDirection = 1;
        angularVelocity = upAxis * -closingVelocity;
    } else {
        closeDirection = -1;
        angularVelocity = upAxis * closingVelocity;
    }
    opening = true;
    playDoorSound("DoorOpen"_s);
}

void DoorPhysics::closeDoor(Handle<AbstractComponent>) {
    if (!opening)
        return;
    closeDirection = closedAngle > closedAngle + prevAngle ? -1 : 1;
    // Back towards the closed angle, whichever way the hinge axis points:
    // the swing angle shrinks towards 0 from either side (about the default
    // -y axis this is an angular velocity of closeDirection * closingVelocity
    // along y).
    angularVelocity = hingeAxis() * (-static_cast<float>(closeDirection) * closingVelocity);
    opening = false;
    playDoorSound("DoorOpen"_s);
}

void DoorPhysics::interact(Handle<AbstractComponent> player) {
    if (opening)
        closeDoor(player);
    else
        openDoor(player);
}

void DoorPhysics::advance(Seconds step) {
    TransformComponent* tc = transComp.lookup().get();
    if (!tc)
        return;
    const float t = static_cast<float>(step);
    const float damped = static_cast<float>(std::pow(static_cast<double>(angularDamping), step));
    // The door turns about its hinge only: what remains of the angular
    // velocity is its part along the hinge axis, and the swing angle grows
    // by that turn. The axis is taken normalised, so that the swing angle is
    // the angle the door has turned by (as its load and its closed angle
    // read it) whatever length the pivot was given.
    const Vec4 axis = hingeAxis();
    Vec4 turning;
    float spin = 0.0f, angle = prevAngle;
    const auto integrate = [&] {
        turning = angularVelocity;
        turning += (inertiaWorld * netTorque) * t;
        turning *= damped;
        spin = turning.dot(axis);
        angle = prevAngle + t * spin;
        return isFinite(turning) && std::isfinite(spin) && std::isfinite(angle);
    };
    if (!integrateFinite(step, integrate)) {
        spin = 0.0f;
        angle = prevAngle;
    }
    angularVelocity = axis * spin;

    if (opening) {
        // A step that would carry the door past its open limit stops it at
        // the limit, where its motion ends. However long the frame, the door
        // ends it open: left where it was, a frame longer than the whole
        // swing would leave it shut but flagged open.
        const float limited = std::clamp(angle, -kQuarterTurn, kQuarterTurn);
        if (limited != angle || limited == prevAngle)
            angularVelocity = Vec4();
        angle = limited;
    } else if (prevAngle == 0.0f) {
        // One that stands exactly closed has nowhere to go (without this it
        // would swing away from closed without limit).
        angle = prevAngle;
    } else if ((prevAngle < 0.0f && angle >= 0.0f) || (prevAngle > 0.0f && angle <= 0.0f)) {
        // A door never swings through its closed angle: it stops at its
        // last angle before it, at most kLargestShutGap from it however
        // fast it swings and however long the step.
        angle = std::fabs(prevAngle) <= kLargestShutGap ? prevAngle : std::copysign(kLargestShutGap, prevAngle);
    }
    if (angle != prevAngle) {
        // Turned about the hinge by exactly what the swing angle moved: a
        // step of the angular velocity over the frame would stray from it in
        // a long frame, and overshoot a limit the step stopped at.
        Quaternion q = rotationAboutPivot(angle - prevAngle) * tc->getOrientation();
        q.normalize();
        tc->setOrientation(q);
    }
    prevAngle = angle;

    calculateTransformation();
    calculateInertia();
}

void DoorPhysics::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    TransformComponent* tc = transComp.lookup().get();
    if (!collector || !tc)
        return;
    const Vec4 axis(1.0f, 0.0f, 0.0f, 0.0f);
    const Vec4 closed = orientationAt(0.0f).generateRotation() * axis;
    const Vec4 current = orientationAt(prevAngle).generateRotation() * axis;
    collector->addVector3D(LS_LINE, tc->getPosition(), closed, Vec4(1.0f, 1.0f, 0.0f, 1.0f));
    collector->addVector3D(LS_LINE, tc->getPosition(), current, Vec4(1.0f, 0.3f, 0.5f, 1.0f));
}

void DoorPhysics::setPivot(Vec4 v) {
    if (!acceptsVector("setPivot", v))
        return;
    // The short end is measured as the normalising measures it; the length
    // reported in double precision, where no float's square overflows. The
    // axis the door had stays (a new door's is the default one), so it still
    // swings as a door.
    const Vec4 axis(v.x, v.y, v.z, 0.0f);
    const double x = v.x, y = v.y, z = v.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    KV_CHECK_LOG(axis.magnitude() > EPSILON && length <= kLongestPivot, Logger_::I_ERROR, ,
                 "%s: setPivot(%g, %g, %g, %g) refused; the hinge axis is %g long, and only its direction counts, "
                 "so its length must be more than %g and at most %g. The door keeps its axis (%g, %g, %g).",
                 bodyName(), v.x, v.y, v.z, v.w, length, EPSILON, kLongestPivot, pivot.x, pivot.y, pivot.z);
    // The closed orientation is where the designer put the door, whatever
    // hinge it gets later: the new axis decides how it swings from there.
    // closedAngle keeps its value and now turns about the new axis, so the
    // base it turns from takes up the difference. An open door stands at
    // its swing angle about the new axis, from which its swing goes on and
    // closes back to the same closed orientation.
    // A door swinging goes on swinging the same way, about the new axis:
    // on to its stop, or shut.
    const Quaternion closed = orientationAt(0.0f);
    const float spin = angularVelocity.dot(hingeAxis());
    pivot = v;
    angularVelocity = hingeAxis() * spin;
    closedBase = rotationAboutPivot(closedAngle).inverse() * closed;
    closedBase.normalize();
    standAtSwingAngle();
}

void DoorPhysics::setClosedOrientation(Quaternion q) {
    const float length = q.r * q.r + q.i * q.i + q.j * q.j + q.k * q.k;
    KV_CHECK_LOG(std::isfinite(length) && length > 0.0f, Logger_::I_WARNING, ,
                 "%s: setClosedOrientation(%g, %g, %g, %g) refused; an orientation must be finite and not of zero "
                 "length.",
                 bodyName(), q.r, q.i, q.j, q.k);
    q.normalize();
    closedBase = rotationAboutPivot(closedAngle).inverse() * q;
    closedBase.normalize();
    standAtSwingAngle();
}

void DoorPhysics::setPivotPosition(Vec4 v) {
    if (acceptsVector("setPivotPosition", v))
        pivotPosition = v;
}

void DoorPhysics::setOffsetAngle(float v) {
    if (acceptsValue("setOffsetAngle", v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     "the value must be finite"))
        offsetAngle = v;
}

void DoorPhysics::setPrevAngle(float v) {
    if (!acceptsValue("setPrevAngle", v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                      "the value must be finite"))
        return;
    takeSwingAngle(v);
    standAtSwingAngle();
}

void DoorPhysics::setClosedAngle(float v) {
    if (!acceptsValue("setClosedAngle", v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                      "the value must be finite"))
        return;
    closedAngle = v;
    standAtSwingAngle();
}

void DoorPhysics::setClosingVelocity(float v) {
    // A door that swings the wrong way, or not at all, never shuts.
    KV_CHECK_LOG(std::isfinite(v) && v >= kSlowestClosingVelocity, Logger_::I_WARNING, ,
                 "%s: setClosingVelocity(%g) refused; a closing speed is in radians a second, from %g (a slower door "
                 "would never shut) up. The door keeps %g.",
                 bodyName(), v, kSlowestClosingVelocity, closingVelocity);
    if (v > kFastestClosingVelocity) {
        KV_LOG(Logger_::I_WARNING,
               formatText("%s: setClosingVelocity(%g) is faster than a step shows; the door takes %g, which swings it "
                          "from its stop to shut within one step of 1/60 s.",
                          bodyName(), v, kFastestClosingVelocity));
        v = kFastestClosingVelocity;
    }
    closingVelocity = v;
}
