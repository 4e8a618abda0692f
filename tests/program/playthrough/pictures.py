"""Measures of the pictures the probe took: what is lit, what is white,
how the edges lie, how far the scene is scaled, which lines of text stand on
black, and which words a line of the HUD's text says."""

import math
import os
import re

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

    def mean(self, box=(0.0, 0.0, 1.0, 1.0), channel=1):
        """The mean of one channel (0 red, 1 green, 2 blue) over `box`,
        0..255."""
        return ImageStat.Stat(box_of(self.image, box).getchannel(channel)).mean[0]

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


# ---- reading the HUD's text ----------------------------------------------------------------------


class TextPlace:
    """Where a line of the HUD's text stands: its place on the screen (x
    from the left, as a fraction of the width; a line is centred on it or
    starts there), its line height (a fraction of the width, as the
    scripts give it) and the rows its top may lie in (fractions of the
    height)."""

    def __init__(self, x, line_height, rows, centred=False):
        self.x = x
        self.line_height = line_height
        self.rows = rows
        self.centred = centred


class FontReader:
    """Reads a line of the HUD's text the way the engine lays it out: every
    glyph is the cell of the font page for its character, as wide as the
    engine's fixed width table makes it (a full cell is half a line high, a
    space one full cell, and a run of spaces one space), side by side from
    the line's start. The words are drawn so and laid over the picture's
    white pixels at the place of the line: how well they cover each other
    (the pixels white in both over those white in either) says whether the
    picture shows those words. Another line of the same length has other
    letters in other places: its cover stays low."""

    # A glyph's coverage that counts as ink; the picture's white pixels
    # (all channels above WHITE_LEVEL) are a little narrower than this.
    INK = 100

    def __init__(self, page_path, table_path):
        with Image.open(page_path) as page:
            self.page = page.getchannel("A").copy()
        self.cell_width = self.page.width // 16
        self.cell_height = self.page.height // 8
        with open(table_path) as f:
            source = f.read()
        found = re.search(r"kWidths64\[kGlyphCount\]\s*=\s*\{(.*?)\};", source, re.S)
        self.widths = [int(v) for v in re.findall(r"\d+", found.group(1))] if found else []
        if len(self.widths) != 128:
            raise ValueError("%s: no table of 128 glyph widths" % table_path)
        self._glyphs = {}

    @staticmethod
    def locate(game_dir):
        """The reader of the game's font page, with the engine's width table
        beside the tests in the source tree."""
        page = os.path.join(game_dir, "assets", "textures", "smartestfont.dds")
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, os.pardir)
        return FontReader(page, os.path.join(os.path.normpath(source), "src", "render", "text", "FontGlyphTable.h"))

    def _advance(self, c):
        return 1.0 if c == " " else self.widths[ord(c) if ord(c) < 128 else ord("?")] / 64.0

    def width(self, words):
        """The line's width in cells."""
        return sum(self._advance(c) for c in " ".join(words.split()))

    def _glyph(self, c, cell):
        key = (c, cell)
        if key not in self._glyphs:
            code = ord(c) if ord(c) < 128 else ord("?")
            a = self.widths[code] / 64.0
            u, v = code % 16 * self.cell_width, code // 16 * self.cell_height
            glyph = self.page.crop((u, v, u + max(1, int(round(a * self.cell_width))), v + self.cell_height))
            self._glyphs[key] = glyph.resize((max(1, int(round(a * cell))), int(round(2 * cell))), Image.BILINEAR)
        return self._glyphs[key]

    def draw(self, words, cell, skip=0, offset=0.0):
        """The line as a mask one line high, from its start, which lies
        `offset` pixels into the mask; the first `skip` characters are laid
        out but not drawn."""
        words = " ".join(words.split())
        strip = Image.new("L", (int(math.ceil(offset + self.width(words) * cell)) + 2, int(round(2 * cell))), 0)
        x = 0.0
        for i, c in enumerate(words):
            if c != " " and i >= skip:
                glyph = self._glyph(c, cell)
                strip.paste(glyph, (int(round(offset + x * cell)), 0), glyph)
            x += self._advance(c)
        return above_level(strip, self.INK)

    def cover(self, picture, place, words, skip=0, reach=None):
        """How well `words`, drawn at `place`, cover the picture's white
        pixels there (0 to 1), at the best of the rows the place allows.
        With `skip`, only from the character `skip` on (a shared start of
        the candidates is left out of the count); the pixels are read out to
        `reach` cells from the line's start (its own end when None), so a
        longer line in the picture counts against a shorter one."""
        words = " ".join(words.split())
        cell = place.line_height / 2.0 * picture.width
        start = place.x * picture.width - (self.width(words) * cell / 2.0 if place.centred else 0.0)
        # The glyphs fall on the picture's pixels as the engine places them:
        # the line's start is drawn at its fraction of a pixel.
        origin = math.floor(start)
        drawn = self.draw(words, cell, skip, start - origin)
        begin = int(math.floor(start - origin + self._start(words, skip) * cell))
        end = int(math.ceil(start - origin + (reach if reach is not None else self.width(words)) * cell)) + 2
        drawn = drawn.crop((begin, 0, end, drawn.height))
        mask = picture.white_mask()
        best = 0.0
        left = origin + begin
        for top in range(int(place.rows[0] * picture.height), int(place.rows[1] * picture.height) + 1):
            seen = mask.crop((left, top, left + drawn.width, top + drawn.height))
            both = ImageChops.darker(seen, drawn).histogram()[255]
            either = ImageChops.lighter(seen, drawn).histogram()[255]
            if either:
                best = max(best, both / float(either))
        return best

    def _start(self, words, skip):
        return sum(self._advance(c) for c in words[:skip])
