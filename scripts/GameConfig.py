"""What the game starts with."""

# The level the game loads first (a module of this folder; see loader).
initialLevel = "Beta"
