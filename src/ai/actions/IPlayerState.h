#pragma once

// What the AI asks of the player's "player" component: the flow fields stay
// still under a crouching player, and the behaviour-tree conditions ask
// whether the player moves and carries the flashlight. The gameplay
// component implements it; the AI finds it with a checked cast, so a "player"
// component of another kind answers nothing.
class IPlayerState {
public:
    virtual bool isCrouched() const = 0;
    virtual bool isMoving() const = 0;
    virtual bool getFlashlightStatus() const = 0;

protected:
    ~IPlayerState() = default;
};
