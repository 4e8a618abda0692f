#pragma once

// What the light test of a partitioning dummy needs of the light above it and
// of the player it touches. The classes live in higher layers (the renderer's
// light component, the game's player component); they implement these
// interfaces, and the test finds them with a checked cast, so an object of
// another class is simply not a light or not a player.

// The light whose exposure a dummy volume measures: the "graphics2"
// component of the parent of the dummy's entity.
class LightExposureSource {
public:
    virtual ~LightExposureSource() = default;
    // An invisible light lights nothing.
    virtual bool isLightVisible() const = 0;
    virtual bool isSpotLight() const = 0;
    // Radians, half the cone's opening.
    virtual float getSpotOuterAngle() const = 0;
    virtual float getLightFalloffBegin() const = 0;
    virtual float getLightFalloffEnd() const = 0;
};

// The player's "player" component: sums the exposure of every light that
// touches the player in a frame.
class LightExposureReceiver {
public:
    virtual ~LightExposureReceiver() = default;
    virtual void addLightSanityInfluence(float amount) = 0;
};
