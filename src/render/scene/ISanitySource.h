#pragma once

// The player's sanity, which the post-processing of the picture follows: the
// gameplay player component implements it. The renderer finds it with a
// checked cast on the level's "Player/player".
class ISanitySource {
public:
    // 100 is a sound mind, 0 none left.
    virtual float getSanity() const = 0;

protected:
    ~ISanitySource() = default;
};
