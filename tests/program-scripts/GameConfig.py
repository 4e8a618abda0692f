"""The program test's game: its first level quits after a few frames."""

initialLevel = "QuitAfterFrames"
