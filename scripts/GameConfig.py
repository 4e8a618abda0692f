"""What the game starts with."""

import os

# The level the game loads first (a module of this folder; see loader). The
# logo opens the game and leads to "Beta" by itself; the title screen
# ("Title", which leads to "Beta") and the slide show ("SlideShow", which
# leads to the title) are reached with the console's "changeLevel". A
# developer starts another level with the environment variable KIVRA_LEVEL,
# e.g. KIVRA_LEVEL=Editor for the level editor or KIVRA_LEVEL=Title.
initialLevel = os.environ.get("KIVRA_LEVEL") or "Logo"
