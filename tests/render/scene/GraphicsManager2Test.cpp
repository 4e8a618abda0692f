// The renderer's manager reading the game's player: the picture's insanity
// follows the sanity of the level's "Player".

#include "support/LevelTestSupport.h"

#include "game/player/PlayerComponent.h"
#include "render/scene/GraphicsManager2.h"

#include <gtest/gtest.h>

using namespace leveltest;

namespace {

class GraphicsManager2Test : public LevelTest {};

TEST_F(GraphicsManager2Test, InsanityFollowsThePlayersSanity) {
    GraphicsManager2* gm = get(checked_handle_cast<GraphicsManager2>(get(level)->getManager(str("graphics2"))));
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->currentInsanity(), 0.0f);  // no player
    PlayerComponent* player = get(add<PlayerComponent>(make("Player"), "player"));
    player->setSanity(25.0f);
    EXPECT_FLOAT_EQ(gm->currentInsanity(), 0.75f);
    player->setSanity(100.0f);
    EXPECT_FLOAT_EQ(gm->currentInsanity(), 0.0f);
}

}  // namespace
