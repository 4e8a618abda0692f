"""A map script that fails, for the editor's loadMap."""


def build(root):
    raise RuntimeError("this map cannot be built")
