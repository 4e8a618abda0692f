"""The map's path grids as the creatures see them: the cells under walls,
pillars and crates are marked as not walkable, with a margin for the
creature's own width, so that the path search leads around them; and the
saturation grid, where the search keeps count of the cells that paths
have crossed lately."""

import math

import _Kivra

from engine import Obj, addComponent, entity

SATURATION = ".MapData_pathSaturationGrid"

BLOCKED = 1.0  # any value but 0 in a cell's first component
MARGIN = 0.45  # half the creature's width


def saturationGrid(root):
    """The map's saturation grid, which the path search needs beside the
    main grid; the map's data sizes it with the other grids once the map is
    built."""
    holder = entity(root, SATURATION)
    transform = addComponent(holder, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(0.0, 0.0, 0.0, 1.0))
    transform.onLoadComplete()
    addComponent(holder, "parentFollower", "ParentFollowerComponent").onLoadComplete()
    addComponent(holder, "grid", "SquareGrid")
    return holder


def _grid(root):
    grid = Obj(root).getDescendantByPath(".MapData_mainPathGrid/grid")
    return Obj(grid) if grid else None


def inflate(box, margin=MARGIN):
    x, z, w, d = box
    return (x, z, w + 2 * margin, d + 2 * margin)


def markSolids(root, solids, margin=MARGIN):
    """Marks the cells whose centres lie in a footprint (x, z, width,
    depth) of `solids`, grown by `margin`; answers how many it marked. The
    grid lies with its centre on the map's centre (the map of Beta is
    centred on the origin)."""
    grid = _grid(root)
    if grid is None:
        return 0
    cols, rows, size = grid.getGridCols(), grid.getGridRows(), grid.getCellSize()
    centre = Obj(Obj(root).getComponent("transform")).getPosition()
    marked = 0
    for box in solids:
        x, z, w, d = inflate(box, margin)
        x0 = int(math.ceil((x - w / 2 - centre.x) / size)) + cols // 2
        x1 = int(math.floor((x + w / 2 - centre.x) / size)) + cols // 2
        z0 = int(math.ceil((z - d / 2 - centre.z) / size)) + rows // 2
        z1 = int(math.floor((z + d / 2 - centre.z) / size)) + rows // 2
        for cx in range(max(0, x0), min(cols - 1, x1) + 1):
            for cz in range(max(0, z0), min(rows - 1, z1) + 1):
                grid.setCellFloatValue(cx, cz, BLOCKED)
                marked += 1
    return marked


def walkablePoint(x, z, solids, margin=MARGIN, clearance=0.3):
    """(x, z) moved out of every grown footprint that holds it, to the
    nearest side and `clearance` beyond, so that its cell can be walked."""
    for _ in range(3):
        moved = False
        for box in solids:
            bx, bz, w, d = inflate(box, margin)
            if abs(x - bx) >= w / 2 or abs(z - bz) >= d / 2:
                continue
            exits = [(bx - w / 2 - clearance - x, 0.0), (bx + w / 2 + clearance - x, 0.0),
                     (0.0, bz - d / 2 - clearance - z), (0.0, bz + d / 2 + clearance - z)]
            dx, dz = min(exits, key=lambda e: abs(e[0]) + abs(e[1]))
            x, z = x + dx, z + dz
            moved = True
        if not moved:
            break
    return x, z
