#!/usr/bin/env python3
"""Draws Quarro 95's pictures and plays its cues into files, with nothing but
the standard library, so that every shipped asset can be made again from here:

    python3 assets/make_assets.py

Pictures are drawn with simple shapes on a supersampled canvas and written as
24-bit BMP (composited on the surface they are shown on) or as 32-bit ICO
with an alpha channel; the program's icon is also written as PNG files of the
sizes a desktop's icon theme asks for (icons/). Cues are short 16-bit mono WAV tones. The output is
the same on every run, so the committed files only change when this does.
"""

import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FORM = os.path.join(HERE, "form")  # pictures stored with the window's controls
ICONS = os.path.join(HERE, "icons")  # the program's icon for the desktop's icon theme
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

SS = 4  # subsamples per pixel along each axis

WINDOW_GREY = (192, 192, 192)
WHITE = (255, 255, 255)
NAVY = (0, 0, 128)


class Canvas:
    """An RGBA canvas that shapes are painted on at SS x SS subsamples per pixel."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.W, self.H = w * SS, h * SS
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.W * self.H)]

    def _blend(self, i, colour, alpha):
        p = self.px[i]
        a = alpha
        inv = 1.0 - a
        p[0] = colour[0] * a + p[0] * inv
        p[1] = colour[1] * a + p[1] * inv
        p[2] = colour[2] * a + p[2] * inv
        p[3] = a + p[3] * inv

    def fill(self, inside, colour, alpha=1.0, box=None):
        """Paints every subsample whose centre (in pixel units) `inside` accepts."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        sx0 = max(0, int(math.floor(x0 * SS)))
        sy0 = max(0, int(math.floor(y0 * SS)))
        sx1 = min(self.W, int(math.ceil(x1 * SS)) + 1)
        sy1 = min(self.H, int(math.ceil(y1 * SS)) + 1)
        for sy in range(sy0, sy1):
            y = (sy + 0.5) / SS
            row = sy * self.W
            for sx in range(sx0, sx1):
                x = (sx + 0.5) / SS
                if inside(x, y):
                    self._blend(row + sx, colour, alpha)

    # Shapes -----------------------------------------------------------------

    def circle(self, cx, cy, r, colour, alpha=1.0):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour, alpha,
                  (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))

    def ring(self, cx, cy, r, width, colour, alpha=1.0):
        ro, ri = r + width / 2, r - width / 2
        self.fill(lambda x, y: ri * ri <= (x - cx) ** 2 + (y - cy) ** 2 <= ro * ro, colour, alpha,
                  (cx - ro - 1, cy - ro - 1, cx + ro + 1, cy + ro + 1))

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        self.fill(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, colour, alpha, (x0 - 1, y0 - 1, x1 + 1, y1 + 1))

    def round_rect(self, x0, y0, x1, y1, r, colour, alpha=1.0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, colour, alpha, (x0 - 1, y0 - 1, x1 + 1, y1 + 1))

    def polygon(self, pts, colour, alpha=1.0):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.fill(inside, colour, alpha, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))

    def line(self, xa, ya, xb, yb, width, colour, alpha=1.0):
        """A stroke with round ends."""
        dx, dy = xb - xa, yb - ya
        length2 = dx * dx + dy * dy or 1e-9
        hw2 = (width / 2) ** 2

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / length2))
            px, py = xa + t * dx, ya + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= hw2
        pad = width / 2 + 1
        self.fill(inside, colour, alpha, (min(xa, xb) - pad, min(ya, yb) - pad, max(xa, xb) + pad, max(ya, yb) + pad))

    # Output -----------------------------------------------------------------

    def pixels(self):
        """Averaged RGBA pixels, row by row from the top, colours not premultiplied."""
        out = []
        n = SS * SS
        for y in range(self.h):
            row = []
            for x in range(self.w):
                r = g = b = a = 0.0
                for sy in range(y * SS, y * SS + SS):
                    base = sy * self.W
                    for sx in range(x * SS, x * SS + SS):
                        p = self.px[base + sx]
                        r += p[0]
                        g += p[1]
                        b += p[2]
                        a += p[3]
                a /= n
                if a > 0:
                    # The canvas blends over transparent black, so colour sums are premultiplied.
                    r, g, b = r / n / a, g / n / a, b / n / a
                row.append((clamp(r), clamp(g), clamp(b), clamp(a * 255)))
            out.append(row)
        return out


def clamp(v):
    return max(0, min(255, int(round(v))))


def over(rgba, bg):
    r, g, b, a = rgba
    f = a / 255.0
    return (clamp(r * f + bg[0] * (1 - f)), clamp(g * f + bg[1] * (1 - f)), clamp(b * f + bg[2] * (1 - f)))


def write_bmp(path, canvas, background):
    rows = canvas.pixels()
    w, h = canvas.w, canvas.h
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for px in row:
            r, g, b = over(px, background)
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def ico_image(canvas):
    rows = canvas.pixels()
    w, h = canvas.w, canvas.h
    xor = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + mask


def write_ico(path, canvases):
    images = [ico_image(c) for c in canvases]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for c, img in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    with open(path, "wb") as f:
        f.write(out)


def write_png(path, canvas):
    """An 8-bit RGBA PNG, not interlaced."""
    raw = bytearray()
    for row in canvas.pixels():
        raw.append(0)  # no filter
        for px in row:
            raw += bytes(px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


# Pictures -------------------------------------------------------------------

def clock(size, minute_angle, hour_angle):
    """A clock face; angles in degrees clockwise from twelve."""
    c = Canvas(size, size)
    m = size / 2
    r = size * 0.44
    c.circle(m + 1.5, m + 1.5, r, (0, 0, 0), 0.25)  # shadow
    c.circle(m, m, r, (255, 252, 220))
    c.ring(m, m, r, size * 0.06, NAVY)
    for i in range(12):
        a = math.radians(i * 30)
        inner = r * (0.72 if i % 3 == 0 else 0.80)
        outer = r * 0.88
        c.line(m + inner * math.sin(a), m - inner * math.cos(a), m + outer * math.sin(a), m - outer * math.cos(a),
               size * (0.045 if i % 3 == 0 else 0.025), NAVY)
    ha = math.radians(hour_angle)
    c.line(m, m, m + r * 0.45 * math.sin(ha), m - r * 0.45 * math.cos(ha), size * 0.07, (40, 40, 40))
    ma = math.radians(minute_angle)
    c.line(m, m, m + r * 0.70 * math.sin(ma), m - r * 0.70 * math.cos(ma), size * 0.045, (200, 0, 0))
    c.circle(m, m, size * 0.05, (40, 40, 40))
    return c


def octagon(c, cx, cy, r, colour):
    pts = [(cx + r * math.cos(math.radians(22.5 + 45 * i)), cy + r * math.sin(math.radians(22.5 + 45 * i)))
           for i in range(8)]
    c.polygon(pts, colour)


def stop_sign(size):
    c = Canvas(size, size)
    m = size / 2
    octagon(c, m, m, size * 0.48, (120, 0, 0))
    octagon(c, m, m, size * 0.44, WHITE)
    octagon(c, m, m, size * 0.39, (210, 20, 20))
    c.round_rect(size * 0.24, size * 0.42, size * 0.76, size * 0.58, size * 0.04, WHITE)
    return c


def cancel_disc(size):
    c = Canvas(size, size)
    m = size / 2
    c.circle(m + 1.5, m + 1.5, size * 0.45, (0, 0, 0), 0.25)
    c.circle(m, m, size * 0.45, (150, 0, 0))
    c.circle(m, m, size * 0.41, (220, 30, 30))
    d = size * 0.2
    c.line(m - d, m - d, m + d, m + d, size * 0.12, WHITE)
    c.line(m - d, m + d, m + d, m - d, size * 0.12, WHITE)
    return c


def check_mark(size):
    c = Canvas(size, size)
    pts = [(0.18, 0.52), (0.42, 0.76), (0.84, 0.26)]
    w = size * 0.16
    c.line(pts[0][0] * size + 1, pts[0][1] * size + 1, pts[1][0] * size + 1, pts[1][1] * size + 1, w, (0, 0, 0), 0.3)
    c.line(pts[1][0] * size + 1, pts[1][1] * size + 1, pts[2][0] * size + 1, pts[2][1] * size + 1, w, (0, 0, 0), 0.3)
    c.line(pts[0][0] * size, pts[0][1] * size, pts[1][0] * size, pts[1][1] * size, w, (0, 140, 0))
    c.line(pts[1][0] * size, pts[1][1] * size, pts[2][0] * size, pts[2][1] * size, w, (0, 140, 0))
    return c


def cross_mark(size):
    c = Canvas(size, size)
    a, b = size * 0.22, size * 0.78
    w = size * 0.15
    for dx in (1, 0):
        col, al = ((0, 0, 0), 0.3) if dx else ((200, 20, 20), 1.0)
        c.line(a + dx, a + dx, b + dx, b + dx, w, col, al)
        c.line(a + dx, b + dx, b + dx, a + dx, w, col, al)
    return c


def hard_drive(c, x0, y0, x1, y1, px=1.0):
    """A drive's case; px is the size of a pixel of the 48-pixel drawing, for the shadow and the rim."""
    h = y1 - y0
    c.round_rect(x0 + px, y0 + px, x1 + px, y1 + px, h * 0.15, (0, 0, 0), 0.3)
    c.round_rect(x0, y0, x1, y1, h * 0.15, (90, 90, 100))
    rim = 0.7 * px
    c.round_rect(x0 + rim, y0 + rim, x1 - rim, y1 - rim, h * 0.12, (200, 200, 210))
    c.rect(x0 + (x1 - x0) * 0.12, y0 + h * 0.55, x1 - (x1 - x0) * 0.35, y0 + h * 0.62, (120, 120, 130))
    c.circle(x1 - (x1 - x0) * 0.15, y0 + h * 0.58, h * 0.1, (0, 200, 0))


def magnifier(c, cx, cy, r, width):
    a = math.radians(45)
    c.line(cx + r * math.cos(a), cy + r * math.sin(a), cx + r * 2.1 * math.cos(a), cy + r * 2.1 * math.sin(a),
           width * 1.6, (110, 60, 20))
    c.circle(cx, cy, r, (200, 230, 255), 0.8)
    c.ring(cx, cy, r, width, (30, 30, 40))
    c.line(cx - r * 0.45, cy - r * 0.2, cx - r * 0.15, cy - r * 0.5, width * 0.6, WHITE, 0.9)


def find_changes(size, disabled=False):
    c = Canvas(size, size)
    hard_drive(c, size * 0.06, size * 0.52, size * 0.94, size * 0.92)
    magnifier(c, size * 0.44, size * 0.36, size * 0.24, size * 0.07)
    if disabled:
        grey_out(c)
    return c


def grey_out(c):
    """The look of a disabled control: the picture in pale greys, details kept."""
    for p in c.px:
        a = p[3]
        if a <= 0:
            continue
        lum = (0.30 * p[0] + 0.59 * p[1] + 0.11 * p[2]) / a
        v = (150 + lum * 0.35) * a
        p[0] = p[1] = p[2] = v


def folder(size, open_):
    c = Canvas(size, size)
    s = size
    back = (200, 150, 20)
    front = (250, 210, 60)
    c.polygon([(s * 0.06, s * 0.22), (s * 0.38, s * 0.22), (s * 0.46, s * 0.30), (s * 0.92, s * 0.30),
               (s * 0.92, s * 0.84), (s * 0.06, s * 0.84)], back)
    if open_:
        c.rect(s * 0.14, s * 0.26, s * 0.84, s * 0.70, WHITE)
        c.polygon([(s * 0.20, s * 0.42), (s * 0.99, s * 0.42), (s * 0.86, s * 0.84), (s * 0.06, s * 0.84)], front)
    else:
        c.rect(s * 0.06, s * 0.36, s * 0.92, s * 0.84, front)
        c.rect(s * 0.06, s * 0.36, s * 0.92, s * 0.40, (255, 235, 140))
    return c


def results_card(size, expanded):
    c = Canvas(size, size)
    s = size
    c.rect(s * 0.10, s * 0.08, s * 0.90, s * 0.92, (60, 60, 90))
    c.rect(s * 0.14, s * 0.12, s * 0.86, s * 0.88, WHITE)
    bars = [(0.50, (0, 0, 160)), (0.30, (0, 140, 0)), (0.62, (180, 0, 0))]
    if expanded:
        bars = [(0.62, (0, 0, 160)), (0.42, (0, 140, 0)), (0.22, (180, 0, 0))]
    for i, (height, colour) in enumerate(bars):
        x0 = s * (0.22 + i * 0.21)
        c.rect(x0, s * (0.82 - height), x0 + s * 0.15, s * 0.82, colour)
    return c


def drive_icon(size):
    c = Canvas(size, size)
    hard_drive(c, size * 0.06, size * 0.30, size * 0.94, size * 0.74)
    return c


def program_icon(size):
    c = Canvas(size, size)
    # Up to 48 pixels the shadow and the rim are one pixel wide; larger icons scale them.
    hard_drive(c, size * 0.04, size * 0.50, size * 0.90, size * 0.90, px=max(1.0, size / 48))
    magnifier(c, size * 0.52, size * 0.34, size * 0.24, max(1.5, size * 0.075))
    return c


# Cues -----------------------------------------------------------------------

RATE = 22050


def note(freq, start, length, volume=0.3):
    """A soft bell-like tone: a quick attack and an exponential decay."""
    out = []
    for i in range(int(length * RATE)):
        t = i / RATE
        env = min(1.0, t / 0.008) * math.exp(-t * 5.0 / length)
        v = (math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t)
             + 0.08 * math.sin(6 * math.pi * freq * t)) / 1.33
        out.append((start + i, v * env * volume))
    return out


def write_wav(path, notes):
    samples = {}
    for i, v in notes:
        samples[i] = samples.get(i, 0.0) + v
    total = max(samples) + 1
    fade = int(0.01 * RATE)
    frames = bytearray()
    for i in range(total):
        v = samples.get(i, 0.0)
        if i > total - fade:
            v *= (total - i) / fade
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


C5, E5, G5, C6, E6 = 523.25, 659.25, 783.99, 1046.50, 1318.51


def at(seconds):
    return int(seconds * RATE)


def main():
    os.makedirs(FORM, exist_ok=True)

    # The busy animation: the red hand goes round a quarter per frame.
    for i in range(4):
        write_bmp(os.path.join(HERE, "clock%d.bmp" % (i + 1)), clock(72, i * 90, 300), WINDOW_GREY)
    write_bmp(os.path.join(FORM, "clock.bmp"), clock(72, 60, 300), WINDOW_GREY)

    # The Exit/Stop button: idle and busy looks.
    write_ico(os.path.join(HERE, "stop.ico"), [stop_sign(32), stop_sign(16)])
    write_bmp(os.path.join(FORM, "exit.bmp"), stop_sign(32), WINDOW_GREY)
    write_bmp(os.path.join(HERE, "cxl.bmp"), cancel_disc(44), WINDOW_GREY)

    # The buttons' own pictures.
    write_bmp(os.path.join(FORM, "update.bmp"), find_changes(32), WINDOW_GREY)
    write_bmp(os.path.join(FORM, "update_off.bmp"), find_changes(32, disabled=True), WINDOW_GREY)
    write_bmp(os.path.join(FORM, "ok.bmp"), check_mark(24), WINDOW_GREY)
    write_bmp(os.path.join(FORM, "cancel.bmp"), cross_mark(24), WINDOW_GREY)
    write_bmp(os.path.join(FORM, "tree_ok.bmp"), check_mark(28), WINDOW_GREY)
    write_bmp(os.path.join(FORM, "tree_cxl.bmp"), cross_mark(28), WINDOW_GREY)

    # The tree window's pictures.
    write_bmp(os.path.join(HERE, "Closedir.bmp"), folder(24, False), WHITE)
    write_bmp(os.path.join(HERE, "Opendir.bmp"), folder(24, True), WHITE)
    write_ico(os.path.join(HERE, "results3.ico"), [drive_icon(24)])
    write_ico(os.path.join(HERE, "results.ico"), [results_card(24, False)])
    write_ico(os.path.join(HERE, "results2.ico"), [results_card(24, True)])

    # The program's own icon.
    write_ico(os.path.join(HERE, "quarro.ico"), [program_icon(48), program_icon(32), program_icon(16)])
    os.makedirs(ICONS, exist_ok=True)
    for size in ICON_SIZES:
        write_png(os.path.join(ICONS, "quarro-%d.png" % size), program_icon(size))

    # Cues: short, soft and in one key.
    write_wav(os.path.join(HERE, "intro.wav"),
              note(C5, 0, 0.5) + note(E5, at(0.10), 0.5) + note(G5, at(0.20), 0.5) + note(C6, at(0.30), 0.6))
    write_wav(os.path.join(HERE, "start.wav"), note(G5, 0, 0.18) + note(C6, at(0.09), 0.25))
    write_wav(os.path.join(HERE, "done.wav"),
              note(E5, 0, 0.6, 0.22) + note(G5, at(0.06), 0.6, 0.22) + note(C6, at(0.12), 0.7, 0.22)
              + note(E6, at(0.18), 0.6, 0.12))
    write_wav(os.path.join(HERE, "cxl.wav"), note(E5, 0, 0.2, 0.25) + note(C5, at(0.12), 0.3, 0.25))


if __name__ == "__main__":
    main()
