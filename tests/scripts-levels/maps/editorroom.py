"""The level editor tests' map: 40 units wide around the origin, with its
partitioning grid and one block standing in it at (10, 0, 0)."""

import _Kivra

import engine
from engine import addComponent, entity

BV_BOX = 1


def build(root):
    engine.Obj(root.getComponent("transform")).setScale(_Kivra.Vec4(40.0, 40.0, 40.0, 0.0))
    grid = addComponent(entity(root, ".MapData_partitioningGrid"), "partitioning", "PartitioningGrid")
    grid.setCellSize(2.0)
    grid.setSize(_Kivra.Vec4(40.0, 0.0, 40.0, 0.0))
    grid.setPosition(_Kivra.Vec4(0.0, 0.0, 0.0, 1.0))
    grid.updateSize()
    block = entity(root, "block")
    transform = addComponent(block, "transform", "TransformComponent")
    transform.setPosition(_Kivra.Vec4(10.0, 2.0, 0.0, 1.0))
    transform.onLoadComplete()
    volume = addComponent(block, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(BV_BOX)
    volume.setHitBox(_Kivra.Vec4(4.0, 4.0, 4.0, 0.0))
    spare = entity(root, "spare")
    addComponent(spare, "transform", "TransformComponent").setPosition(_Kivra.Vec4(-10.0, 0.0, 10.0, 1.0))
