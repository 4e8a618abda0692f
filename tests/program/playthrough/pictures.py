"""Measures of the pictures the probe took: what is lit, what is white,
how the edges lie, how far the scene is scaled, and which lines of text
stand on black."""

import math

try:
    from PIL import Image, ImageChops, ImageStat
except ImportError:
    raise SystemExit("The playthrough reads the pictures with Pillow: install python3-pil (make deps)")

LIT_LEVEL = 40  # a channel above this counts the pixel as lit
WHITE_LEVEL = 200  # all three channels above this: the HUD's white letters

# Rows that the HUD's texts cover (the level's title at the top, the
# tutorial's prompts near the bottom), as fractions of the height: their
# letters stand upright whatever the camera does.
HUD_ROWS = ((0.0, 0.13), (0.72, 0.80))


def box_of(image, box):
    """The part of `image` in `box`, (left, top, right, bottom) as fractions."""
    width, height = image.size
    return image.crop((int(box[0] * width), int(box[1] * height), int(box[2] * width), int(box[3] * height)))


def above_level(channel, level):
    return channel.point(lambda v: 255 if v > level else 0)


def white_mask(image):
    """The near-white pixels of an RGB image, as a mask (255 where white)."""
    red, green, blue = image.split()
    return ImageChops.darker(ImageChops.darker(above_level(red, WHITE_LEVEL), above_level(green, WHITE_LEVEL)),
                             above_level(blue, WHITE_LEVEL))


class Picture:
    """A picture the probe took, read with Pillow, and its figures."""

    def __init__(self, path):
        self.path = path
        with Image.open(path) as image:
            self.image = image.convert("RGB")
        self.width, self.height = self.image.size
        red, green, blue = self.image.split()
        lit = ImageChops.lighter(ImageChops.lighter(above_level(red, LIT_LEVEL), above_level(green, LIT_LEVEL)),
                                 above_level(blue, LIT_LEVEL))
        self.figures = {"lit": ImageStat.Stat(lit).mean[0] / 255.0, "mean": ImageStat.Stat(green).mean[0]}
        self._white = None

    def difference(self, other, box=(0.0, 0.0, 1.0, 1.0), channel=1):
        """Mean absolute difference of one channel (0 red, 1 green, 2 blue)
        over `box`, 0..255."""
        a, b = box_of(self.image, box), box_of(other.image, box)
        return ImageStat.Stat(ImageChops.difference(a, b)).mean[channel]

    def changed(self, other, box, level=12):
        """The fraction of the pixels of `box` whose brightness (luma)
        differs by more than `level` from `other`'s."""
        a, b = box_of(self.image.convert("L"), box), box_of(other.image.convert("L"), box)
        return ImageStat.Stat(above_level(ImageChops.difference(a, b), level)).mean[0] / 255.0

    def white(self, box):
        """The near-white pixels of `box`, as indices into it."""
        mask = box_of(self.white_mask(), box)
        return {i for i, v in enumerate(mask.getdata()) if v}

    def white_mask(self):
        if self._white is None:
            self._white = white_mask(self.image)
        return self._white

    def channel_means(self):
        return ImageStat.Stat(self.image).mean

    def green_rows(self):
        data = self.image.getchannel(1).tobytes()
        return [data[y * self.width:(y + 1) * self.width] for y in range(self.height)]

    def blocks(self, size=8):
        """The green channel averaged over size x size blocks: small shifts
        (the picture's wobble) blur away, the scale of the scene stays."""
        small = self.image.getchannel(1).reduce(size)
        data = list(small.getdata())
        return [data[y * small.width:(y + 1) * small.width] for y in range(small.height)]


def footprint(before, after, box):
    """The pixels of `box` that stay the same (within a trace of luma)
    from `before` to `after`, as a set of (x, y) in the box, and the box's
    size in pixels."""
    a, b = box_of(before.image.convert("L"), box), box_of(after.image.convert("L"), box)
    mask = ImageChops.difference(a, b).point(lambda v: 255 if v <= 3 else 0)
    width = mask.width
    return {(i % width, i // width) for i, v in enumerate(mask.getdata()) if v}, mask.size


def top_edge(stays, x, height, run=10):
    """The first row of column x below which `run` rows stay."""
    for y in range(height - run + 1):
        if all((x, y + k) in stays for k in range(run)):
            return y
    return height


def edge_figures(picture, scale=1.0):
    """(tilt in degrees, straightness) of the edges in a picture. Every
    pixel with a clear brightness gradient votes with its direction, taken
    modulo 90 degrees: a level camera sees the room's upright and level
    edges at 0 and 90, so the circular mean is the picture's tilt, and its
    length (0..1) says how straight the edges are. Only the central `scale`
    of the picture is read, and not the HUD's rows."""
    width, height = picture.width, picture.height
    green = picture.green_rows()
    cx, cy = width / 2.0, height / 2.0
    sx = sy = 0.0
    votes = 0
    for y in range(1, height - 1, 2):
        if any(a * height <= y < b * height for a, b in HUD_ROWS) or abs(y - cy) > scale * cy:
            continue
        up, row, down = green[y - 1], green[y], green[y + 1]
        x0 = max(1, int(cx - scale * cx))
        x1 = min(width - 1, int(cx + scale * cx))
        for x in range(x0, x1, 2):
            gx = row[x + 1] - row[x - 1]
            gy = down[x] - up[x]
            if gx * gx + gy * gy < 100:
                continue
            a = 4.0 * math.atan2(gy, gx)
            sx += math.cos(a)
            sy += math.sin(a)
            votes += 1
    if not votes:
        return 0.0, 0.0
    # With rows running downwards, a scene turned clockwise (as a camera
    # rolled to the left sees it) has a positive tilt.
    return math.degrees(math.atan2(sy, sx)) / 4.0, math.hypot(sx, sy) / votes


def best_scale(before, after, scales):
    """The factor about the picture's middle by which the scene of `before`
    shrank (or grew) to look as it does in `after`: the candidate whose
    scaled copy of `before` differs least from `after`. Answers (factor,
    its mean difference, the difference at 1)."""
    a, b = before.blocks(), after.blocks()
    h, w = len(a), len(a[0])
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0

    def difference(k):
        total = 0.0
        count = 0
        for y in range(h):
            sy = cy + (y - cy) / k
            if not 0 <= sy < h - 1:
                continue
            iy = int(sy)
            fy = sy - iy
            for x in range(w):
                sx = cx + (x - cx) / k
                if not 0 <= sx < w - 1:
                    continue
                ix = int(sx)
                fx = sx - ix
                top = a[iy][ix] * (1 - fx) + a[iy][ix + 1] * fx
                bottom = a[iy + 1][ix] * (1 - fx) + a[iy + 1][ix + 1] * fx
                total += abs(b[y][x] - (top * (1 - fy) + bottom * fy))
                count += 1
        return total / max(count, 1)

    found = min(scales, key=difference)
    return found, difference(found), difference(1.0)


def text_lines(picture):
    """The lit bands of rows of a picture, top to bottom, as (first row,
    last row): the lines of a text on black."""
    rows = picture.green_rows()
    lines = []
    for y, row in enumerate(rows):
        if max(row) > LIT_LEVEL:
            if lines and y - lines[-1][1] <= 2:
                lines[-1] = (lines[-1][0], y)
            else:
                lines.append((y, y))
    return lines

