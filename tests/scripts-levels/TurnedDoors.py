"""A level of hinged doors that a designer turned: the map "turneddoors"."""


def build(level):
    level.loadMap("turneddoors")
