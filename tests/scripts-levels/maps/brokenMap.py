"""A map whose script fails."""


def build(root):
    raise KeyError("no such prop")
