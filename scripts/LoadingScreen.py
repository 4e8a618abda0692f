"""The level the game shows for two frames while it changes levels.

It is built fresh for every change and thrown away with the old level, so
keep it light: what it shows is added here as the renderer's components
become available.
"""


def build(level):
    """Nothing to show yet: the level itself (with its post office) is enough."""
