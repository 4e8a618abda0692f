"""What the game starts with."""

import os

# The level the game loads first (a module of this folder; see loader). A
# developer starts another one with the environment variable KIVRA_LEVEL,
# e.g. KIVRA_LEVEL=Editor for the level editor.
initialLevel = os.environ.get("KIVRA_LEVEL") or "Beta"
