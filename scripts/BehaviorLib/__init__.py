"""Behaviour trees that the game builds in Python; the engine's tree library
calls each module's builder with its own handle when it starts."""
