#pragma once

// The level "Beta" as the game's scripts build it, made current before each
// test, with look-ups by path below it. Base is ScriptedLevelTest for a
// level that is not drawn, DrawnLevelTest for one that is.

#include "support/LevelScriptsSupport.h"

#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "game/player/PlayerComponent.h"

namespace frametest {

template <class Base>
class BetaLevelTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        level = this->makeCurrent("Beta");
        ASSERT_TRUE(level.lookup());
    }

    // The object of class T at `path` below the level; null when there is
    // none or it is of another class.
    template <class T>
    T* at(const char* path) {
        return checked_handle_cast<T>(get(level)->getDescendantByPath(str(path))).lookup().get();
    }
    PlayerComponent* player() { return at<PlayerComponent>("Player/player"); }
    // Where the player stands.
    Vec4 feet() { return at<TransformComponent>("Player/transform")->getPosition(); }

    Handle<Coordinator> level;
};

}  // namespace frametest
