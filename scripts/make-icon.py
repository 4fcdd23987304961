#!/usr/bin/env python3
"""Draw the Spisator application icon and write src/app/res/spisator.ico.

The picture: a white sheet of paper with a folded top-right corner and a thin
grey outline, a few dark horizontal text lines on it (the program turns a
folder into lines of text), one line ending in a red size mark, and a rounded
green size badge at the lower right. The background is transparent.

Everything is drawn procedurally with 4x4 supersampling per pixel, using only
the standard library. Sizes 16, 20, 24, 32, 40, 48 and 64 are stored as 32-bit
BGRA DIBs (with an AND mask), 256 as an embedded PNG.

spisator.ico is a generated file: edit this script and regenerate it with
    python3 scripts/make-icon.py
from the repository root. The output is deterministic.
"""

import math
import os
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
SS = 4  # supersampling factor per axis

OUTLINE = (118, 118, 124)
PAPER = (255, 255, 255)
FOLD = (222, 224, 228)
TEXT = (58, 62, 72)
RED = (222, 30, 30)
GREEN = (0, 200, 0)
GREEN_EDGE = (0, 132, 0)
WHITE = (255, 255, 255)


# --- shapes ----------------------------------------------------------------
# Each shape has a bounding box and a contains(x, y) test in pixel units,
# where pixel (i, j) covers [i, i+1) x [j, j+1).

class ConvexPolygon:
    """Convex polygon, optionally shrunk inwards by `inset` pixels."""

    def __init__(self, points, color, inset=0.0):
        self.color = color
        n = len(points)
        area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1]
                   for i in range(n))
        sign = 1.0 if area > 0 else -1.0
        self.edges = []
        for i in range(n):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
            dx, dy = x1 - x0, y1 - y0
            length = math.hypot(dx, dy)
            # inward normal for the polygon's orientation
            nx, ny = -dy * sign / length, dx * sign / length
            self.edges.append((nx, ny, -(nx * x0 + ny * y0) - inset))
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))

    def contains(self, x, y):
        for nx, ny, c in self.edges:
            if nx * x + ny * y + c < 0:
                return False
        return True


class RoundRect:
    def __init__(self, x0, y0, x1, y1, radius, color):
        self.color = color
        self.bbox = (x0, y0, x1, y1)
        self.cx, self.cy = (x0 + x1) / 2, (y0 + y1) / 2
        self.hw, self.hh = (x1 - x0) / 2, (y1 - y0) / 2
        self.r = max(0.0, min(radius, self.hw, self.hh))

    def contains(self, x, y):
        dx = abs(x - self.cx) - (self.hw - self.r)
        dy = abs(y - self.cy) - (self.hh - self.r)
        if dx > self.r or dy > self.r:
            return False
        if dx <= 0 or dy <= 0:
            return True
        return dx * dx + dy * dy <= self.r * self.r


class Stroke:
    """Polyline of round-capped segments of the given width."""

    def __init__(self, points, width, color):
        self.color = color
        self.r2 = (width / 2) ** 2
        self.segs = list(zip(points, points[1:]))
        h = width / 2
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.bbox = (min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h)

    def contains(self, x, y):
        for (ax, ay), (bx, by) in self.segs:
            dx, dy = bx - ax, by - ay
            ll = dx * dx + dy * dy
            t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
            px, py = ax + t * dx - x, ay + t * dy - y
            if px * px + py * py <= self.r2:
                return True
        return False


def arc(cx, cy, rx, ry, a0, a1, steps=12):
    """Points along an elliptical arc, angles in degrees (0 = right, 90 = down)."""
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


# --- layout ----------------------------------------------------------------

def layout(s):
    """The list of shapes for an s x s icon, back to front."""
    shapes = []
    w = max(1, round(s / 48))               # outline width
    left, right = round(0.12 * s), round(0.80 * s)
    top, bottom = round(0.04 * s), s - round(0.04 * s)
    if s <= 16:
        left, right, top, bottom = 2, 13, 0, 16
    fold = 4 if s <= 16 else round(0.30 * (right - left))

    sheet = [(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)]
    shapes.append(ConvexPolygon(sheet, OUTLINE))
    shapes.append(ConvexPolygon(sheet, PAPER, inset=w))
    flap = [(right - fold, top), (right - fold, top + fold), (right, top + fold)]
    shapes.append(ConvexPolygon(flap, OUTLINE))
    shapes.append(ConvexPolygon(flap, FOLD, inset=w))

    # Badge geometry first: the text lines are laid out around it.
    if s <= 16:
        bx0, by0, bx1, by1 = 9, 11, 16, 16
    elif s <= 24:
        bx0, by0 = round(0.55 * s), round(0.66 * s)
        bx1, by1 = s, round(0.96 * s)
    else:
        bx0, by0 = round(0.47 * s), round(0.62 * s)
        bx1, by1 = s, round(0.96 * s)

    # Text lines.
    if s <= 16:
        count, th, x0, x1 = 3, 1, 4, 11
        ys = [5, 7, 9]
    else:
        count = 4 if s <= 24 else 5
        th = max(1, round(s / 18))
        margin = w + max(2, round(0.10 * (right - left)))
        x0, x1 = left + margin, right - margin
        first = top + fold + max(1, round(0.06 * s))
        last = bottom - margin - th
        pitch = max(th + 1, (last - first) // (count - 1))
        ys = [first + i * pitch for i in range(count)]
    lengths = (1.0, 0.62, 0.86, 0.74, 0.90)
    radius = th / 2 if th >= 3 else 0
    red_line = 1
    for i, y in enumerate(ys):
        end = x0 + round(lengths[i] * (x1 - x0))
        if i == red_line:
            end = x0 + round(0.50 * (x1 - x0))
            rw = max(2, round(0.22 * (x1 - x0)))
            grow = 0 if th < 3 else max(1, round(th * 0.25))
            shapes.append(RoundRect(x1 - rw, y - grow, x1, y + th + grow,
                                    (th + 2 * grow) / 2 if th >= 3 else 0, RED))
        shapes.append(RoundRect(x0, y, end, y + th, radius, TEXT))

    # Green badge with a darker edge and, from 32 px up, white "KB" lettering.
    bw = w if s < 64 else max(2, round(s / 64))
    br = (by1 - by0) * (0.30 if s > 16 else 0.25)
    shapes.append(RoundRect(bx0, by0, bx1, by1, br, GREEN_EDGE))
    shapes.append(RoundRect(bx0 + bw, by0 + bw, bx1 - bw, by1 - bw, br - bw, GREEN))
    if s >= 32:
        bh = by1 - by0
        if s < 128:
            # Small badges: whole-pixel strokes centred on the pixel grid.
            sw = max(1, round(s / 30))
            off = 0.5 if sw % 2 else 0.0

            def snap(v):
                return round(v - off) + off
        else:
            sw = s / 30

            def snap(v):
                return v
        gh = round(0.50 * bh)            # glyph height, stroke centre to centre
        gw = 0.62 * gh                   # glyph width
        gap = 0.28 * gh
        cx, cy = (bx0 + bx1) / 2, (by0 + by1) / 2
        gx = snap(cx - (2 * gw + gap) / 2 + sw / 2)
        gy0 = snap(cy - gh / 2)
        gy1 = gy0 + gh
        gmid = snap((gy0 + gy1) / 2)
        kw = gw - sw
        # K
        shapes.append(Stroke([(gx, gy0), (gx, gy1)], sw, WHITE))
        shapes.append(Stroke([(gx + kw, gy0), (gx + sw * 0.3, gmid), (gx + kw, gy1)], sw, WHITE))
        # B
        bxl = snap(gx + gw + gap)
        bow_r = kw * 0.55
        upper_ry = (gmid - gy0) / 2
        lower_ry = (gy1 - gmid) / 2
        shapes.append(Stroke([(bxl, gy0), (bxl, gy1)], sw, WHITE))
        upper = ([(bxl, gy0), (bxl + kw - bow_r * 1.1, gy0)]
                 + arc(bxl + kw - bow_r * 1.1, gy0 + upper_ry, bow_r, upper_ry, -90, 90)
                 + [(bxl, gmid)])
        lower = ([(bxl, gmid), (bxl + kw - bow_r, gmid)]
                 + arc(bxl + kw - bow_r, gmid + lower_ry, bow_r, lower_ry, -90, 90)
                 + [(bxl, gy1)])
        shapes.append(Stroke(upper, sw, WHITE))
        shapes.append(Stroke(lower, sw, WHITE))
    return shapes


# --- rasterising -------------------------------------------------------------

def render(s):
    """Return s*s RGBA tuples (top row first), alpha straight (not premultiplied)."""
    shapes = list(reversed(layout(s)))      # front to back: first hit wins
    offs = [(k + 0.5) / SS for k in range(SS)]
    n = SS * SS
    pixels = []
    for j in range(s):
        row_shapes = [sh for sh in shapes if sh.bbox[1] <= j + 1 and sh.bbox[3] >= j]
        for i in range(s):
            cand = [sh for sh in row_shapes if sh.bbox[0] <= i + 1 and sh.bbox[2] >= i]
            if not cand:
                pixels.append((0, 0, 0, 0))
                continue
            r = g = b = hits = 0
            for oy in offs:
                y = j + oy
                for ox in offs:
                    x = i + ox
                    for sh in cand:
                        if sh.contains(x, y):
                            c = sh.color
                            r += c[0]
                            g += c[1]
                            b += c[2]
                            hits += 1
                            break
            if hits == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append((round(r / hits), round(g / hits), round(b / hits),
                               round(255 * hits / n)))
    return pixels


# --- encoding ----------------------------------------------------------------

def png_bytes(s, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for j in range(s):
        raw.append(0)  # filter: none
        for r, g, b, a in pixels[j * s:(j + 1) * s]:
            raw += bytes((r, g, b, a))
    ihdr = struct.pack(">IIBBBBB", s, s, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def dib_bytes(s, pixels):
    mask_stride = ((s + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for j in range(s - 1, -1, -1):          # bottom-up rows
        row = pixels[j * s:(j + 1) * s]
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
        bits = bytearray(mask_stride)
        for i, p in enumerate(row):
            if p[3] == 0:
                bits[i >> 3] |= 0x80 >> (i & 7)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, s, 2 * s, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, data) pairs."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for s, data in images:
        dim = 0 if s >= 256 else s
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs.append(data)
    return out + b"".join(blobs)


def check(data):
    """Read the ICONDIR/ICONDIRENTRY headers back and print what they say."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert reserved == 0 and kind == 1, "not an icon file"
    print(f"ICONDIR: {count} images, {len(data)} bytes total")
    for k in range(count):
        w, h, colors, _, planes, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * k)
        w, h = w or 256, h or 256
        blob = data[offset:offset + size]
        assert len(blob) == size, "entry runs past end of file"
        if blob.startswith(b"\x89PNG\r\n\x1a\n"):
            pw, ph = struct.unpack_from(">II", blob, 16)
            assert (pw, ph) == (w, h)
            fmt = "PNG"
        else:
            hsize, dw, dh, _, dbpp = struct.unpack_from("<IiiHH", blob, 0)
            assert hsize == 40 and dw == w and dh == 2 * h and dbpp == 32
            fmt = "DIB"
        print(f"  {w:3d}x{h:<3d} {bpp}bpp {fmt}  {size:6d} bytes at offset {offset}")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = os.path.join(root, "src", "app", "res")
    os.makedirs(out_dir, exist_ok=True)
    images = []
    for s in SIZES:
        px = render(s)
        images.append((s, png_bytes(s, px) if s >= 256 else dib_bytes(s, px)))
    data = ico_bytes(images)
    path = os.path.join(out_dir, "spisator.ico")
    with open(path, "wb") as f:
        f.write(data)
    print(f"wrote {os.path.relpath(path, root)}")
    check(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
