#!/usr/bin/env python3
"""The gallery of the game's screens, and the checks of their layout.

Runs the shipped game headless through every screen on each profile with input scripts, keeps the
last shot of each visit and the layout the game reported for it (MIREL_LAYOUT_REPORT), and writes
one contact sheet per profile: build/shots/gallery-<profile>.png, a grid of the shots with each
one's name under it. With --check it also checks every screen from its layout: no two player
controls overlap, every text fits its box and the screen, and every text has a contrast of at
least 4.5:1 against its backing (the relative-luminance formula, the backing read from the shot).

Each visit is one run of its own, started in the scene it shows (MIREL_START_LEVEL, or the menu
for the screens a player reaches from it) in a fresh home, with the service script's answers it
needs, so the visits run side by side (--jobs). Within its run a visit taps controls by the names the layout report gives them
(the input script's `tap` lines, which the game presses where the frame before showed them), so
the script follows the controls wherever the screens put them.

Only the standard library: the shots are read and the sheet written as PNG through zlib.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

FRAME_TIME = "0.025"

# The profiles' screens in pixels (what MIREL_PROFILE makes the game's screen); a visit's hold is
# placed on them, and a run whose report names another size fails.
SCREENS = {"ipad": (2048, 1536), "desktop": (1280, 720)}

# The build's scenes (MIREL_START_LEVEL).
LAUNCH, MENU, PLAY = 0, 1, 2

# Frames the menu scene takes from its start to its first view settled and taking taps.
MENU_SETTLES = 120


class Visit:
    """A screen to shoot: the scene its run starts in, its steps and what the run is given.

    A step: ("wait", frames); ("tap", control name, or "a|b" for the first of them found);
    ("key", code) pressed and released; ("hold", x fraction, y fraction, frames) holds one finger
    there (origin top left). `services` are the service script's sections for the run (a fresh
    home each); `only` limits the visit to the profiles named;
    `frame_time` is the game time of a frame (the physics steps at 0.025 s whatever it is)."""

    def __init__(self, name, scene, steps, services=None, only=None, frame_time=FRAME_TIME):
        self.name, self.scene, self.steps = name, scene, steps
        self.services, self.only = services, only
        self.frame_time = frame_time


# The menu's first view, then its level list through the main view's PLAY.
TO_MENU = [("wait", MENU_SETTLES)]
TO_LEVELS = TO_MENU + [("tap", "LevelSelectButton"), ("wait", 80)]
# The editor as a player reaches it: a level of their own made on MY LEVELS (from a template),
# then EDIT LEVEL; the menu stays parked beside the editor.
TO_EDITOR = TO_LEVELS + [("tap", "MyLevelsTabButton"), ("wait", 80), ("tap", "NewLevelButton"), ("wait", 30),
                         ("tap", "(picture)"), ("wait", 60), ("tap", "EditLevel"), ("wait", 200)]

VISITS = [
    Visit("launch", LAUNCH, [("wait", 12)]),
    Visit("menu", MENU, TO_MENU + [("wait", 80)]),
    Visit("news", MENU, TO_MENU + [("tap", "NewsButton"), ("wait", 60)]),
    Visit("credits", MENU, TO_MENU + [("tap", "CreditsView"), ("wait", 580)]),  # the roll whole on the screen
    Visit("extras", MENU, TO_MENU + [("tap", "ExtrasView"), ("wait", 60)]),
    # On a handheld the reset asks through the system's alert, which waits here for a person.
    Visit("reset-dialog", MENU, TO_MENU + [("tap", "ExtrasView"), ("wait", 60), ("tap", "ResetProgressButton"), ("wait", 30)],
          services={"alerts": {"0": {"button": "cancel", "delay": 600}}}),
    Visit("levels", MENU, TO_LEVELS),
    Visit("my-levels", MENU, TO_LEVELS + [("tap", "MyLevelsTabButton"), ("wait", 80)]),
    Visit("new-level-dialog", MENU, TO_LEVELS + [("tap", "MyLevelsTabButton"), ("wait", 80), ("tap", "NewLevelButton"),
                                                 ("wait", 30)]),
    Visit("online", MENU, TO_LEVELS + [("tap", "OnlineTabButton"), ("wait", 80)]),
    Visit("search-dialog", MENU, TO_LEVELS + [("tap", "OnlineTabButton"), ("wait", 80), ("tap", "SearchButton"), ("wait", 30)]),
    Visit("play-start", PLAY, [("wait", 160)]),
    # The desktop has no drive zones and its truck takes no tilt (only handhelds steady it), so no
    # input of that profile drives: its gallery has no drives.
    Visit("play-drive", PLAY, [("wait", 160), ("hold", 0.85, 0.6, 120)], only=("ipad",)),
    Visit("pause", PLAY, [("wait", 160), ("key", 27), ("wait", 20)]),
    # The first level driven to its finish with the README's finger, lifted before the ramp and the
    # bump so that the load stays on; two physics steps a frame, so that the drive and the result
    # that follows take fewer frames. The shot shows the result once the menu is back.
    Visit("play-result", PLAY, [("wait", 2), ("hold", 0.75, 0.5, 40), ("wait", 27), ("hold", 0.75, 0.5, 37), ("wait", 36),
                                ("hold", 0.75, 0.5, 17), ("wait", 340)], only=("ipad",), frame_time="0.05"),
    Visit("editor", MENU, TO_EDITOR),
    Visit("editor-info", MENU, TO_EDITOR + [("tap", "(INFO)|LevelInfoButton"), ("wait", 30)]),
]


# ---- PNG ------------------------------------------------------------------------------------

def read_png(path):
    """(width, height, rows of RGB bytes, top row first) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError(path + ": only 8-bit RGB or RGBA")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytes(stride), 0
    low, high = int.from_bytes(b"\x7f" * stride, "big"), int.from_bytes(b"\x80" * stride, "big")

    def add(x, y):
        # Bytewise sums modulo 256 of two rows held as big integers, no carry between bytes.
        return ((x & low) + (y & low)) ^ ((x ^ y) & high)

    for _ in range(height):
        kind = raw[at]
        line = raw[at + 1:at + 1 + stride]
        at += 1 + stride
        if kind == 2:
            line = add(int.from_bytes(line, "big"), int.from_bytes(previous, "big")).to_bytes(stride, "big")
        elif kind == 1:
            # Each byte adds the one a pixel before it: a running sum by doubling steps.
            value, shift = int.from_bytes(line, "big"), 8 * channels
            while shift < 8 * stride:
                value = add(value, value >> shift)
                shift *= 2
            line = value.to_bytes(stride, "big")
        elif kind in (3, 4):
            out = bytearray(line)
            up = previous
            for i in range(stride):
                a = out[i - channels] if i >= channels else 0
                b = up[i]
                if kind == 3:
                    out[i] = (out[i] + ((a + b) >> 1)) & 255
                    continue
                c = up[i - channels] if i >= channels else 0
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - c - c)
                out[i] = (out[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            line = bytes(out)
        previous = line
        if channels == 4:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            rows.append(rgb)
        else:
            rows.append(bytearray(line))
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


# ---- the sheet's captions: a 5 x 7 pixel font ----------------------------------------------------

GLYPHS = {
    "A": "01110100011000111111100011000110001", "B": "11110100011000111110100011000111110",
    "C": "01110100011000010000100001000101110", "D": "11110100011000110001100011000111110",
    "E": "11111100001000011110100001000011111", "F": "11111100001000011110100001000010000",
    "G": "01110100011000010111100011000101111", "H": "10001100011000111111100011000110001",
    "I": "01110001000010000100001000010001110", "J": "00111000100001000010000101001001100",
    "K": "10001100101010011000101001001010001", "L": "10000100001000010000100001000011111",
    "M": "10001110111010110101100011000110001", "N": "10001100011100110101100111000110001",
    "O": "01110100011000110001100011000101110", "P": "11110100011000111110100001000010000",
    "Q": "01110100011000110001101011001001101", "R": "11110100011000111110101001001010001",
    "S": "01111100001000001110000010000111110", "T": "11111001000010000100001000010000100",
    "U": "10001100011000110001100011000101110", "V": "10001100011000110001100010101000100",
    "W": "10001100011000110101101011010101010", "X": "10001100010101000100010101000110001",
    "Y": "10001100010101000100001000010000100", "Z": "11111000010001000100010001000011111",
    "0": "01110100011001110101110011000101110", "1": "00100011000010000100001000010001110",
    "2": "01110100010000100010001000100011111", "3": "11111000100010000010000011000101110",
    "4": "00010001100101010010111110001000010", "5": "11111100001111000001000011000101110",
    "6": "00110010001000011110100011000101110", "7": "11111000010001000100010000100001000",
    "8": "01110100011000101110100011000101110", "9": "01110100011000101111000010001001100",
    "-": "00000000000000011111000000000000000", ".": "00000000000000000000000000110001100",
    "_": "00000000000000000000000000000011111", " ": "0" * 35,
}


def draw_caption(rows, x0, y0, text, scale, colour):
    for n, ch in enumerate(text.upper()):
        bits = GLYPHS.get(ch, GLYPHS["-"])
        for gy in range(7):
            for gx in range(5):
                if bits[gy * 5 + gx] != "1":
                    continue
                for sy in range(scale):
                    row = rows[y0 + gy * scale + sy]
                    for sx in range(scale):
                        x = x0 + (n * 6 + gx) * scale + sx
                        if 0 <= x < len(row) // 3:
                            row[3 * x:3 * x + 3] = bytes(colour)


def contact_sheet(path, shots, columns=4, cell_width=480):
    """A grid of (name, png path or decoded (width, height, rows)) with each name under its picture."""
    pictures = []
    for name, file in shots:
        width, height, rows = read_png(file) if isinstance(file, str) else file
        cell_height = max(1, height * cell_width // width)
        small = []
        for y in range(cell_height):
            source = rows[y * height // cell_height]
            line = bytearray(cell_width * 3)
            for x in range(cell_width):
                sx = x * width // cell_width
                line[3 * x:3 * x + 3] = source[3 * sx:3 * sx + 3]
            small.append(line)
        pictures.append((name, cell_height, small))
    if not pictures:
        return
    scale, margin = 2, 12
    caption = 7 * scale + 10
    cell_height = max(p[1] for p in pictures)
    count_rows = (len(pictures) + columns - 1) // columns
    sheet_width = margin + columns * (cell_width + margin)
    sheet_height = margin + count_rows * (cell_height + caption + margin)
    rows = [bytearray(b"\x28\x28\x2c" * sheet_width) for _ in range(sheet_height)]
    for index, (name, height, small) in enumerate(pictures):
        left = margin + (index % columns) * (cell_width + margin)
        top = margin + (index // columns) * (cell_height + caption + margin)
        for y, line in enumerate(small):
            rows[top + y][3 * left:3 * (left + cell_width)] = line
        draw_caption(rows, left, top + height + 5, name, scale, (240, 240, 240))
    write_png(path, sheet_width, sheet_height, rows)


# ---- the layout report --------------------------------------------------------------------

def read_layout(path):
    """The last frame's block: {"tick", "frame", "width", "height", "controls", "texts"}."""
    frames = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            words = line.split(" ")
            if words[0] == "frame":
                frames.append({"tick": int(words[1]), "frame": int(words[2]), "width": int(words[3]),
                               "height": int(words[4]), "controls": [], "texts": []})
            elif words[0] == "control" and frames:
                frames[-1]["controls"].append({"rect": tuple(float(w) for w in words[1:5]), "name": " ".join(words[5:])})
            elif words[0] == "text" and frames:
                colour = None if words[9] == "-" else tuple(float(w) for w in words[9:13])
                frames[-1]["texts"].append({"rect": tuple(float(w) for w in words[1:5]),
                                            "box": tuple(float(w) for w in words[5:9]), "colour": colour,
                                            "name": " ".join(words[13:])})
    if not frames:
        raise ValueError(path + " reports no frame")
    return frames[-1]


# ---- the checks -------------------------------------------------------------------------------

def luminance(rgb):
    def channel(c):
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v / 255.0) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def pixels_in(rows, width, height, rect):
    x, y, w, h = rect
    x0, y0 = max(0, int(x)), max(0, int(y))
    x1, y1 = min(width, int(x + w + 0.999)), min(height, int(y + h + 0.999))
    for py in range(y0, y1):
        row = rows[py]
        for px in range(x0, x1):
            yield (row[3 * px], row[3 * px + 1], row[3 * px + 2])


def text_contrast(rows, width, height, text):
    """(contrast, text colour, backing colour) of a text: the backing is the commonest colour of
    the pixels under its rectangle (glyphs cover less of it than what they stand on), the text's
    colour the one it reports (blended by its alpha), else its pixel farthest from the backing."""
    pixels = list(pixels_in(rows, width, height, text["rect"]))
    if not pixels:
        return None
    counts = {}
    for p in pixels:
        key = (p[0] >> 3, p[1] >> 3, p[2] >> 3)
        counts[key] = counts.get(key, 0) + 1
    key = max((n, k) for k, n in counts.items())[1]
    backing = (key[0] * 8 + 4, key[1] * 8 + 4, key[2] * 8 + 4)
    colour = text["colour"]
    if colour is not None:
        ink = tuple(min(1.0, max(0.0, c)) * 255 for c in colour[:3])
        alpha = colour[3]
        ink = tuple(int(round(alpha * ink[i] + (1 - alpha) * backing[i])) for i in range(3))
    else:
        ink = max(pixels, key=lambda p: contrast(p, backing))
    return contrast(ink, backing), ink, backing


def overlap(a, b, slack=1.0):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return min(ax + aw, bx + bw) - max(ax, bx) > slack and min(ay + ah, by + bh) - max(ay, by) > slack


def inside(inner, outer, slack=1.5):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return ix >= ox - slack and iy >= oy - slack and ix + iw <= ox + ow + slack and iy + ih <= oy + oh + slack


def check_screen(name, layout, png):
    """The faults of one screen (a PNG file, or its decoded (width, height, rows)), each a line
    naming what and where."""
    faults = []
    width, height = layout["width"], layout["height"]
    screen = (0.0, 0.0, float(width), float(height))
    controls = layout["controls"]
    for i in range(len(controls)):
        for j in range(i + 1, len(controls)):
            if overlap(controls[i]["rect"], controls[j]["rect"]):
                faults.append("%s: controls '%s' %s and '%s' %s overlap" % (
                    name, controls[i]["name"], fmt(controls[i]["rect"]), controls[j]["name"], fmt(controls[j]["rect"])))
    pw, ph, rows = read_png(png) if isinstance(png, str) else png
    for text in layout["texts"]:
        if text["colour"] is not None and text["colour"][3] < 0.05:
            continue   # faded out: not shown
        if not inside(text["rect"], text["box"]):
            faults.append("%s: text '%s' %s runs past its box %s" % (name, text["name"], fmt(text["rect"]), fmt(text["box"])))
        if not inside(text["rect"], screen):
            faults.append("%s: text '%s' %s runs past the screen" % (name, text["name"], fmt(text["rect"])))
        measured = text_contrast(rows, pw, ph, text) if (pw, ph) == (width, height) else None
        if measured and measured[0] < 4.5:
            faults.append("%s: text '%s' %s has contrast %.2f:1 (ink %s on %s)" % (
                name, text["name"], fmt(text["rect"]), measured[0], measured[1], measured[2]))
    return faults


def fmt(rect):
    return "(%d, %d, %d x %d)" % tuple(int(round(v)) for v in rect)


# ---- the visits -------------------------------------------------------------------------------

def input_script(visit, profile):
    """The visit's input script lines and its run's frame count."""
    width, height = SCREENS[profile]
    lines, frame = [], 0
    for step in visit.steps:
        kind = step[0]
        if kind == "wait":
            frame += step[1]
        elif kind == "tap":
            lines.append("%d tap %s" % (frame + 1, step[1]))
            frame += 2
        elif kind == "key":
            lines += ["%d key down %d" % (frame + 1, step[1]), "%d key up %d" % (frame + 2, step[1])]
            frame += 2
        elif kind == "hold":
            # Script positions have their origin at the bottom left.
            x, y = int(step[1] * width), height - int(step[2] * height)
            if profile == "desktop":
                lines += ["%d pointer move %d %d" % (frame + 1, x, y), "%d pointer down 0 %d %d" % (frame + 1, x, y)]
                frame += step[3]
                lines.append("%d pointer up 0 %d %d" % (frame, x, y))
            else:
                lines.append("%d touch 2 began %d %d" % (frame + 1, x, y))
                frame += step[3]
                lines.append("%d touch 2 ended %d %d" % (frame, x, y))
        else:
            raise ValueError("%s: unknown step %r" % (visit.name, step))
    return lines, frame


class Result:
    def __init__(self, visit, profile):
        self.visit, self.profile = visit, profile
        self.folder = None
        self.frames = 0
        self.layout = None
        self.shot = None
        self.pixels = None
        self.error = None
        self.seconds = 0.0


def run_visit(visit, profile, build, scratch):
    """One visit's run, into its own folder under `scratch`; its Result (error set on a failure)."""
    result = Result(visit, profile)
    folder = os.path.join(scratch, profile, visit.name)
    result.folder = folder
    started = time.monotonic()
    try:
        lines, result.frames = input_script(visit, profile)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "shots"))
        os.makedirs(os.path.join(folder, "home"))
        script = os.path.join(folder, "input.txt")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        layout = os.path.join(folder, "layout.txt")
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "MIREL_START_LEVEL", "MIREL_SERVICE_SCRIPT"):
            env.pop(name, None)
        # Many runs side by side: each draws on its own thread unless the caller says otherwise.
        env.setdefault("LP_NUM_THREADS", "0")
        env.update({"SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "MIREL_PROFILE": profile,
                    "MIREL_HOME": os.path.join(folder, "home"), "MIREL_SHOTS": os.path.join(folder, "shots"),
                    "MIREL_DATA_PATH": os.path.join(build, "Data"), "MIREL_FRAMES": str(result.frames),
                    "MIREL_FRAME_TIME": visit.frame_time, "MIREL_INPUT": script, "MIREL_LAYOUT_REPORT": layout})
        if visit.scene != LAUNCH:
            env["MIREL_START_LEVEL"] = str(visit.scene)
        if visit.services:
            services = os.path.join(folder, "services.json")
            with open(services, "w") as f:
                json.dump(visit.services, f)
            env["MIREL_SERVICE_SCRIPT"] = services
        run = subprocess.run([os.path.join(build, "mirel")], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=600)
        output = os.path.join(folder, "output.txt")
        with open(output, "wb") as f:
            f.write(run.stdout)
        if run.returncode != 0:
            raise RuntimeError("mirel ended with status %d (see %s)" % (run.returncode, output))
        # A tap that found no control leaves the visit on another screen than its own.
        for line in run.stdout.decode("utf-8", "replace").splitlines():
            if line.startswith("InputScript: "):
                raise RuntimeError(line)
        result.layout = read_layout(layout)
        if (result.layout["width"], result.layout["height"]) != SCREENS[profile]:
            raise RuntimeError("the screen is %d x %d, not the profile's %d x %d" % (
                (result.layout["width"], result.layout["height"]) + SCREENS[profile]))
        shot = os.path.join(folder, "shots", "frame%04d.png" % result.layout["tick"])
        if not os.path.exists(shot):
            raise RuntimeError("no shot of tick %d was written" % result.layout["tick"])
        result.shot = shot
        result.pixels = read_png(shot)
    except (KeyError, RuntimeError, ValueError, OSError, subprocess.TimeoutExpired) as error:
        result.error = str(error)
    result.seconds = time.monotonic() - started
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (mirel and Data)")
    parser.add_argument("--out", default=None, help="where the shots and galleries go (default <build>/shots)")
    parser.add_argument("--profiles", default="ipad,desktop")
    parser.add_argument("--visits", default="", help="only these visits, comma separated")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1), help="runs side by side")
    parser.add_argument("--check", action="store_true", help="check each screen's layout; status 1 on a fault")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    out = os.path.abspath(args.out or os.path.join(build, "shots"))
    wanted = [v for v in args.visits.split(",") if v]
    known = set(v.name for v in VISITS)
    unknown = [v for v in wanted if v not in known]
    if unknown:
        parser.error("no visit named " + ", ".join(unknown))
    profiles = [p for p in args.profiles.split(",") if p]
    for profile in profiles:
        if profile not in SCREENS:
            parser.error("no profile named " + profile)
    runs = [(visit, profile) for profile in profiles for visit in VISITS
            if (not wanted or visit.name in wanted) and (visit.only is None or profile in visit.only)]
    # The longest runs first, so that the last to end is a short one.
    runs.sort(key=lambda r: -input_script(r[0], r[1])[1])

    started = time.monotonic()
    scratch = tempfile.mkdtemp(prefix="mirel-shots-")
    results = {}
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(run_visit, visit, profile, build, scratch) for visit, profile in runs]
            for future in concurrent.futures.as_completed(futures):
                result = future.result()
                results[(result.profile, result.visit.name)] = result
                if result.error is None:
                    folder = os.path.join(out, result.profile)
                    os.makedirs(folder, exist_ok=True)
                    name = result.visit.name
                    shutil.copyfile(result.shot, os.path.join(folder, name + ".png"))
                    shutil.copyfile(os.path.join(result.folder, "layout.txt"), os.path.join(folder, name + ".layout"))
                    shutil.copyfile(os.path.join(result.folder, "input.txt"), os.path.join(folder, name + ".input"))
                print("%s %s/%s (%d frames, %.0f s)" % ("shot" if result.error is None else "failed", result.profile,
                                                       result.visit.name, result.frames, result.seconds), flush=True)
        failures, faults = [], []
        for profile in profiles:
            shots = []
            for visit in VISITS:
                result = results.get((profile, visit.name))
                if result is None:
                    continue
                if result.error is not None:
                    failures.append("%s on %s: %s" % (visit.name, profile, result.error))
                    continue
                shots.append((visit.name, result.pixels))
                if args.check:
                    faults += check_screen(profile + "/" + visit.name, result.layout, result.pixels)
            if shots:
                sheet = os.path.join(out, "gallery-%s.png" % profile)
                contact_sheet(sheet, shots)
                print("gallery %s (%d screens)" % (sheet, len(shots)), flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for line in failures + faults:
        print(line)
    print("%d visits in %.0f s, %d side by side" % (len(runs), time.monotonic() - started, max(1, args.jobs)), flush=True)
    if failures:
        return 2
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
