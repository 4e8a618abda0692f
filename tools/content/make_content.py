#!/usr/bin/env python3
"""Writes the engine's generated content: the base models ("unitsphere",
"lightCone", "unitCube" as .KivraModel), the base textures ("flatNormal.dds",
"black.dds"), the models and textures of the game's things (the flashlight,
the Beta room's furniture) and the seed inputs of the model and texture fuzz
targets.

    make_content.py <assets folder> <fuzz seed folder>

Model files: little-endian; file header "0MVk" + chunk count; per chunk a
32-byte header ("hsem", primitive type, vertex type, vertex count, primitive
count, index count, index bytes, vertex bytes), 32-bit indices, then 56-byte
vertices (position, normal, tangent, bitangent, uv). Front faces are the ones
that look clockwise from outside: (b - a) x (c - a) points out of the mesh.
"""
import json
import math
import os
import struct
import sys

MPT_TRIANGLES = 0


def vec_sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def normalize(a):
    n = math.sqrt(dot(a, a))
    return (a[0] / n, a[1] / n, a[2] / n) if n > 0 else (0.0, 0.0, 0.0)


class Mesh:
    def __init__(self):
        self.vertices = []  # (pos, normal, tangent, bitangent, uv)
        self.indices = []

    def vertex(self, pos, normal, uv, tangent=(1.0, 0.0, 0.0)):
        bitangent = normalize(cross(normal, tangent))
        self.vertices.append((pos, normal, tangent, bitangent, uv))
        return len(self.vertices) - 1

    def triangle(self, a, b, c):
        """Adds a, b, c wound so that the face looks out along a's normal."""
        pa, pb, pc = (self.vertices[i][0] for i in (a, b, c))
        if dot(cross(vec_sub(pb, pa), vec_sub(pc, pa)), self.vertices[a][1]) < 0:
            b, c = c, b
        self.indices += [a, b, c]

    def chunk(self):
        out = bytearray()
        vc, ic = len(self.vertices), len(self.indices)
        out += struct.pack("<4sIIIiIII", b"hsem", MPT_TRIANGLES, 0, vc, ic // 3, ic, 4 * ic, 56 * vc)
        out += struct.pack("<%dI" % ic, *self.indices)
        for pos, normal, tangent, bitangent, uv in self.vertices:
            out += struct.pack("<14f", *pos, *normal, *tangent, *bitangent, *uv)
        return bytes(out)


def loose_vertices(count):
    """A mesh of `count` vertices at the origin and no indices."""
    m = Mesh()
    for _ in range(count):
        m.vertex((0.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0))
    return m


def with_indices(mesh, indices):
    """The mesh drawn through these indices (which may end in a part of a
    triangle)."""
    mesh.indices = list(indices)
    return mesh


def model_file(*meshes):
    return struct.pack("<4sI", b"0MVk", len(meshes)) + b"".join(m.chunk() for m in meshes)


def unit_sphere(slices=24, stacks=16):
    m = Mesh()
    rows = []
    for j in range(stacks + 1):
        theta = math.pi * j / stacks
        row = []
        for i in range(slices + 1):
            phi = 2 * math.pi * i / slices
            n = (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
            t = (-math.sin(phi), 0.0, math.cos(phi))
            row.append(m.vertex(n, n, (i / slices, j / stacks), t))
        rows.append(row)
    for j in range(stacks):
        for i in range(slices):
            a, b, c, d = rows[j][i], rows[j][i + 1], rows[j + 1][i], rows[j + 1][i + 1]
            if j > 0:
                m.triangle(a, b, c)
            if j < stacks - 1:
                m.triangle(b, d, c)
    return m


def light_cone(slices=24):
    """Apex at the origin, opening along +z to a base of radius 1 at z = 1."""
    m = Mesh()
    s = 1.0 / math.sqrt(2.0)
    for i in range(slices):
        p0 = 2 * math.pi * i / slices
        p1 = 2 * math.pi * (i + 1) / slices
        pm = (p0 + p1) / 2
        n_mid = (math.cos(pm) * s, math.sin(pm) * s, -s)
        apex = m.vertex((0.0, 0.0, 0.0), n_mid, (0.5, 0.0))
        b0 = m.vertex((math.cos(p0), math.sin(p0), 1.0), (math.cos(p0) * s, math.sin(p0) * s, -s), (i / slices, 1.0))
        b1 = m.vertex((math.cos(p1), math.sin(p1), 1.0), (math.cos(p1) * s, math.sin(p1) * s, -s),
                      ((i + 1) / slices, 1.0))
        m.triangle(apex, b0, b1)
        # the base cap, facing +z
        c = m.vertex((0.0, 0.0, 1.0), (0.0, 0.0, 1.0), (0.5, 0.5))
        c0 = m.vertex((math.cos(p0), math.sin(p0), 1.0), (0.0, 0.0, 1.0), (0.5, 0.5))
        c1 = m.vertex((math.cos(p1), math.sin(p1), 1.0), (0.0, 0.0, 1.0), (0.5, 0.5))
        m.triangle(c, c0, c1)
    return m


def unit_cube():
    """Centred on the origin, edge 1."""
    m = Mesh()
    faces = [((1, 0, 0), (0, 0, 1)), ((-1, 0, 0), (0, 0, -1)), ((0, 1, 0), (1, 0, 0)),
             ((0, -1, 0), (1, 0, 0)), ((0, 0, 1), (-1, 0, 0)), ((0, 0, -1), (1, 0, 0))]
    for n, t in faces:
        b = cross(n, t)
        corners = []
        for (u, v) in ((0, 0), (1, 0), (1, 1), (0, 1)):
            p = tuple(0.5 * n[k] + (u - 0.5) * t[k] + (0.5 - v) * b[k] for k in range(3))
            corners.append(m.vertex(p, tuple(float(x) for x in n), (float(u), float(v)), tuple(float(x) for x in t)))
        m.triangle(corners[0], corners[1], corners[2])
        m.triangle(corners[0], corners[2], corners[3])
    return m


def prism(sides=8):
    """A column of `sides` faces around the y axis, radius 0.5, from y = -0.5
    to 0.5 (so a scale gives its width and height), with both caps."""
    m = Mesh()
    for i in range(sides):
        a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
        am = (a0 + a1) / 2
        n = (math.cos(am), 0.0, math.sin(am))
        t = (-math.sin(am), 0.0, math.cos(am))
        p = [(0.5 * math.cos(a), y, 0.5 * math.sin(a)) for a in (a0, a1) for y in (-0.5, 0.5)]
        u0, u1 = i / sides, (i + 1) / sides
        v = [m.vertex(p[0], n, (u0, 1.0), t), m.vertex(p[1], n, (u0, 0.0), t),
             m.vertex(p[2], n, (u1, 1.0), t), m.vertex(p[3], n, (u1, 0.0), t)]
        m.triangle(v[0], v[1], v[3])
        m.triangle(v[0], v[3], v[2])
        for y, ny in ((0.5, 1.0), (-0.5, -1.0)):
            c = m.vertex((0.0, y, 0.0), (0.0, ny, 0.0), (0.5, 0.5))
            e0 = m.vertex((0.5 * math.cos(a0), y, 0.5 * math.sin(a0)), (0.0, ny, 0.0), (0.5, 0.0))
            e1 = m.vertex((0.5 * math.cos(a1), y, 0.5 * math.sin(a1)), (0.0, ny, 0.0), (0.5, 0.0))
            m.triangle(c, e0, e1)
    return m


def ring(m, r0, z0, r1, z1, v0, v1, sides):
    """The side of a frustum around the z axis, radius r0 at z0 to r1 at z1,
    its texture rows v0 to v1 (u runs once around)."""
    slope = (r0 - r1) / (z1 - z0)
    for i in range(sides):
        a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
        corners = []
        for a, u in ((a0, i / sides), (a1, (i + 1) / sides)):
            n = normalize((math.cos(a), math.sin(a), slope))
            t = (-math.sin(a), math.cos(a), 0.0)
            corners.append((m.vertex((r0 * math.cos(a), r0 * math.sin(a), z0), n, (u, v0), t),
                            m.vertex((r1 * math.cos(a), r1 * math.sin(a), z1), n, (u, v1), t)))
        (a, b), (c, d) = corners
        m.triangle(a, b, d)
        m.triangle(a, d, c)


def disc(m, r_inner, r_outer, z, facing, v_inner, v_outer, sides):
    """A flat ring (a disc when r_inner is 0) across the z axis at z, facing
    +z or -z, its texture rows v_inner at the inner edge to v_outer at the
    outer."""
    n = (0.0, 0.0, float(facing))
    for i in range(sides):
        a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
        u0, u1 = i / sides, (i + 1) / sides
        o0 = m.vertex((r_outer * math.cos(a0), r_outer * math.sin(a0), z), n, (u0, v_outer))
        o1 = m.vertex((r_outer * math.cos(a1), r_outer * math.sin(a1), z), n, (u1, v_outer))
        if r_inner == 0.0:
            m.triangle(m.vertex((0.0, 0.0, z), n, ((u0 + u1) / 2, v_inner)), o0, o1)
            continue
        i0 = m.vertex((r_inner * math.cos(a0), r_inner * math.sin(a0), z), n, (u0, v_inner))
        i1 = m.vertex((r_inner * math.cos(a1), r_inner * math.sin(a1), z), n, (u1, v_inner))
        m.triangle(i0, o0, o1)
        m.triangle(i0, o1, i1)


def flashlight(sides=16):
    """A flashlight along the z axis from z = -0.5 (its tail) to 0.5 (its
    lens), 1 across at the head (so a scale gives its thickness and length):
    a slim body, a flare up to the wider head, a rim and the lens set into
    it. Its texture ("flashlight.dds") holds the body's grip in its top
    half, the metal head below it and the lens in the bottom quarter."""
    m = Mesh()
    body, head, lens = 0.32, 0.5, 0.4
    disc(m, 0.0, body, -0.5, -1, 0.03, 0.05, sides)          # the tail cap
    ring(m, body, -0.5, body, 0.15, 0.03, 0.45, sides)       # the grip
    ring(m, body, 0.15, head, 0.3, 0.53, 0.58, sides)        # the flare
    ring(m, head, 0.3, head, 0.5, 0.58, 0.72, sides)         # the head
    disc(m, lens, head, 0.5, 1, 0.78, 0.78, sides)           # the rim
    disc(m, 0.0, lens, 0.47, 1, 0.98, 0.83, sides)           # the lens, just inside
    return m


def flashlight_texture(x, y):
    """Rows 0-29 the body (dark, ringed grip), 32-47 the brushed metal
    head, 48-51 the dark rim, 52-63 the lens, brightest at its middle."""
    if y < 30:
        ridge = 6 <= y <= 26 and y % 3 == 0
        g = (62 if ridge else 34) + 4 * noise(x, y)
        return (g, g, g * 1.08)
    if y < 32:
        return (120, 120, 125)
    if y < 48:
        shine = 150 + 60 * math.cos(2 * math.pi * x / 64.0) + 10 * noise(x // 8, y)
        return (shine, shine, shine * 1.03)
    if y < 52:
        return (48, 46, 44)
    k = (y - 52) / 11.0
    return (215 + 40 * k, 210 + 40 * k, 160 + 60 * k)


def pattern(size, texel, height=None):
    """A size x size (or size x height) BGRA picture of texel(x, y) -> (r, g, b),
    rows top first."""
    out = bytearray()
    for y in range(size if height is None else height):
        for x in range(size):
            r, g, b = (max(0, min(255, int(c))) for c in texel(x, y))
            out += bytes([b, g, r, 255])
    return bytes(out)


def noise(x, y):
    """A repeatable grain in -1..1."""
    n = (x * 374761393 + y * 668265263) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n >> 8) & 0xFF) / 127.5 - 1.0


def stone_tiles(x, y):
    edge = x % 32 in (0, 31) or y % 32 in (0, 31)
    base = 70 if edge else 150 + 25 * (((x // 32) + (y // 32)) % 2)
    g = base + 12 * noise(x, y)
    return (g, g * 0.96, g * 0.9)


def bricks(x, y):
    row = y // 16
    shift = 16 if row % 2 else 0
    mortar = y % 16 == 0 or (x + shift) % 32 == 0
    if mortar:
        return (190, 185, 175)
    k = 1.0 + 0.12 * noise((x + shift) // 32, row) + 0.06 * noise(x, y)
    return (150 * k, 62 * k, 45 * k)


def marble(x, y):
    v = 200 + 30 * math.sin((x + 8 * math.sin(y / 9.0)) / 5.0) + 6 * noise(x, y)
    return (v, v * 0.98, v * 0.93)


def planks(x, y):
    edge = x in (0, 63) or y in (0, 63) or x in (1, 62) or y in (1, 62)
    if edge:
        return (70, 45, 20)
    grain = 150 + 25 * math.sin(y / 2.5 + 3 * noise(x // 16, 0)) + 10 * noise(x, y)
    seam = 40 if y % 16 == 0 else 0
    return (grain - seam, (grain - seam) * 0.7, (grain - seam) * 0.4)


def rgba_pattern(size, texel):
    """A size x size BGRA picture of texel(x, y) -> (r, g, b, a), rows top first."""
    out = bytearray()
    for y in range(size):
        for x in range(size):
            r, g, b, a = (max(0, min(255, int(c))) for c in texel(x, y))
            out += bytes([b, g, r, a])
    return bytes(out)


def reticle(radius, width, colour):
    """A ring around the middle of a 32 x 32 picture; the rest is cut away by
    the quads' alpha test."""
    def texel(x, y):
        d = math.hypot(x - 15.5, y - 15.5)
        inside = abs(d - radius) <= width or d <= 1.5
        return colour + ((255,) if inside else (0,))
    return texel


def battery_fill(x, y):
    """The battery meter's fill: bright at the top edge, a dark rim."""
    if x in (0, 31) or y in (0, 31):
        return (20, 40, 20, 255)
    k = 1.0 - 0.4 * y / 31.0
    return (90 * k, 230 * k, 110 * k, 255)


def logo(x, y):
    """A pale crescent moon on a night sky, a thin ring around it."""
    dx, dy = x - 63.5, y - 63.5
    r = math.hypot(dx, dy)
    inner = math.hypot(dx - 14, dy - 10)
    if r < 40 and inner > 34:
        return (225, 220, 200)
    if abs(r - 52) < 2:
        return (120, 130, 170)
    return (12 + 8 * noise(x, y), 14, 30 - y * 0.1)


def fog(x, y):
    """A dark backdrop that fades up into blue fog."""
    t = y / 63.0
    g = 8 + 40 * (1.0 - t) * (1.0 + 0.1 * noise(x // 4, y // 4))
    return (g * 0.6, g * 0.7, g)


def button_panel(x, y):
    """A dark panel with a light border."""
    edge = x in (0, 1, 62, 63) or y in (0, 1, 30, 31)
    return (200, 190, 160) if edge else (30 + 10 * (y / 31.0), 28, 34)


def check_box(checked):
    def texel(x, y):
        edge = x in (0, 1, 30, 31) or y in (0, 1, 30, 31)
        cross = checked and 6 <= x <= 25 and (abs(x - y) <= 1 or abs(x - (31 - y)) <= 1)
        return (220, 210, 180) if edge or cross else (25, 25, 30)
    return texel


def pointer(x, y):
    """The mouse pointer: a light ring around a dot; the rest is cut away."""
    r = math.hypot(x - 7.5, y - 7.5)
    return (240, 235, 210, 255) if r < 2 or 5 <= r < 7 else (0, 0, 0, 0)


def slide(colour):
    """A slide: stripes of one colour around a lighter frame."""
    def texel(x, y):
        frame = 4 <= x < 60 and 4 <= y < 60 and not (8 <= x < 56 and 8 <= y < 56)
        k = 1.0 if frame else 0.4 + 0.2 * (((x + y) // 8) % 2)
        return tuple(c * k for c in colour)
    return texel


def dds(width, height, levels, fourcc=None, bits=32, masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)):
    """A DDS file of the given levels (bytes, largest first)."""
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | (0x20000 if len(levels) > 1 else 0)
    if fourcc:
        pf = struct.pack("<II4sIIIII", 32, 0x4, fourcc, 0, 0, 0, 0, 0)
    else:
        pf = struct.pack("<IIIIIIII", 32, 0x40 | (0x1 if masks[3] else 0), 0, bits, *masks)
    caps = 0x1000 | (0x400008 if len(levels) > 1 else 0)
    header = struct.pack("<IIIIIII", 124, flags, height, width, 0, 0, len(levels)) + b"\0" * 44 + pf
    header += struct.pack("<IIIII", caps, 0, 0, 0, 0)
    assert len(header) == 124
    return b"DDS " + header + b"".join(levels)


def solid(width, height, b, g, r, a=255):
    return bytes([b, g, r, a]) * (width * height)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Only rewrite on change, so the build does not redo what depends on it.
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def compile_effect(source_path):
    """The loaded form of an effect description (x.fx -> x.fxo): the same
    description, checked here so that a broken one fails the build rather than
    the game's start: valid JSON, every technique a list of passes, and every
    shader file it names present beside it."""
    folder = os.path.dirname(source_path)
    with open(source_path, encoding="utf-8") as f:
        effect = json.load(f)
    files = [effect["common"]] if "common" in effect else []
    for name, passes in effect.get("techniques", {}).items():
        if not isinstance(passes, list) or not passes:
            raise SystemExit("%s: technique %s has no passes" % (source_path, name))
        files += [p[stage] for p in passes for stage in ("vs", "fs") if stage in p]
    for name in files:
        if not os.path.exists(os.path.join(folder, name)):
            raise SystemExit("%s: no shader file %s" % (source_path, name))
    return (json.dumps(effect, separators=(",", ":")) + "\n").encode("utf-8")


def main():
    assets, seeds = sys.argv[1], sys.argv[2]
    shaders = os.path.join(assets, "shaders")
    for name in ("ff", "lights", "test"):
        write(os.path.join(shaders, name + ".fxo"), compile_effect(os.path.join(shaders, name + ".fx")))
    models = {
        "unitsphere": model_file(unit_sphere()),
        "lightCone": model_file(light_cone()),
        "unitCube": model_file(unit_cube()),
        # the Beta room's furniture
        "betaPillar": model_file(prism()),
        "betaCrate": model_file(unit_cube()),
        "flashlight": model_file(flashlight()),
    }
    for name, data in models.items():
        write(os.path.join(assets, "models", name + ".KivraModel"), data)
    # flatNormal: the normal (0, 0, 1) encoded; both without a stored mip chain.
    write(os.path.join(assets, "textures", "flatNormal.dds"), dds(4, 4, [solid(4, 4, 255, 128, 128)]))
    write(os.path.join(assets, "textures", "black.dds"), dds(4, 4, [solid(4, 4, 0, 0, 0)]))
    # the Beta room's textures (the device makes their mip chains)
    for name, texel in (("betaFloor", stone_tiles), ("betaWall", bricks), ("betaPillar", marble),
                        ("betaCrate", planks), ("flashlight", flashlight_texture)):
        write(os.path.join(assets, "textures", name + ".dds"), dds(64, 64, [pattern(64, texel)]))
    # the player's reticle (nothing / something to interact with) and the
    # HUD's battery meter
    for name, texel in (("reticle", reticle(3.0, 0.8, (230, 230, 230))),
                        ("reticleObject", reticle(7.0, 1.2, (255, 200, 90))), ("batteryMeter", battery_fill)):
        write(os.path.join(assets, "textures", name + ".dds"), dds(32, 32, [rgba_pattern(32, texel)]))

    # the screens and menus: logo, loading and title pictures, button and
    # check-box pictures, the slide show's slides
    screens = {
        "logo": (128, 128, logo),
        "loading": (64, 64, fog),
        "title": (64, 64, fog),
        "menuButton": (64, 32, button_panel),
        "checkBoxOff": (32, 32, check_box(False)),
        "checkBoxOn": (32, 32, check_box(True)),
        "slide1": (64, 64, slide((200, 80, 60))),
        "slide2": (64, 64, slide((70, 170, 90))),
        "slide3": (64, 64, slide((80, 110, 210))),
    }
    for name, (width, height, texel) in screens.items():
        write(os.path.join(assets, "textures", name + ".dds"), dds(width, height, [pattern(width, texel, height)]))
    write(os.path.join(assets, "textures", "pointer.dds"), dds(16, 16, [rgba_pattern(16, pointer)]))

    cube = models["unitCube"]
    model_seeds = {
        "cube": cube,
        "empty": model_file(),
        "two": model_file(unit_cube(), light_cone()),
        "cut": cube[: len(cube) - 20],
        "badtotal": cube[:8 + 24] + struct.pack("<I", 7) + cube[8 + 28:],
        # refused: a vertex kind the renderer cannot draw, bytes after the
        # last chunk, an index past the vertices
        "vertextype": cube[:8 + 8] + struct.pack("<I", 1) + cube[8 + 12:],
        "trailing": cube + b"\0",
        "indexbeyond": model_file(with_indices(loose_vertices(3), [0, 1, 3])),
        # loaded and drawn as the whole primitives they hold, whatever
        # primitive count the file stores
        "primcount": cube[:8 + 16] + struct.pack("<i", 1) + cube[8 + 20:],
        "twovertices": model_file(loose_vertices(2)),
        "novertices": model_file(loose_vertices(0)),
        "sevenindices": model_file(with_indices(loose_vertices(3), [0, 1, 2, 2, 1, 0, 1])),
    }
    for name, data in model_seeds.items():
        write(os.path.join(seeds, "ModelFileFuzz", name), data)
    dds_seeds = {
        "bgra": dds(4, 4, [solid(4, 4, 1, 2, 3)]),
        "mips": dds(4, 2, [solid(4, 2, 9, 9, 9), solid(2, 1, 8, 8, 8), solid(1, 1, 7, 7, 7)]),
        "dxt1": dds(8, 8, [bytes(range(32))], fourcc=b"DXT1"),
        "l8": dds(2, 2, [bytes([0, 64, 128, 255])], bits=8, masks=(0xFF, 0, 0, 0)),
        "cut": dds(4, 4, [solid(4, 4, 1, 2, 3)])[:100],
    }
    # L8 uses the luminance flag rather than RGB.
    l8 = bytearray(dds_seeds["l8"])
    struct.pack_into("<I", l8, 4 + 76, 0x20000)
    dds_seeds["l8"] = bytes(l8)
    for name, data in dds_seeds.items():
        write(os.path.join(seeds, "DdsFileFuzz", name), data)


if __name__ == "__main__":
    main()
