"""The level that the level editor's tests edit: the map "editorroom"."""


def build(level):
    level.loadMap("editorroom")
