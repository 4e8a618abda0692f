#pragma once

// A creature's "behaviors" component that can step it after the player when
// a follow trigger fires; the AI's follow-the-player behaviour implements it.
class IPlayerFollower {
public:
    virtual void followPlayer() = 0;

protected:
    ~IPlayerFollower() = default;
};
