#!/usr/bin/env python3
"""Writes the level texts Level06 to Level17 of the built-in packs.

Each level is a run of ground tiles laid end to end along z (a ramp climbs 4 m over its length,
a bump rises and a dip sinks 2 m at its middle, a gap leaves out the middle 40 % of its length),
with pieces placed by their distance along the track and their height above the ground there.
The texts are written into Content/Resources/Levels and committed; run this again after editing
a level here:  python3 Tools/levelset.py
"""
import math
import os
import sys

RAMP_RISE = 4.0
HUMP = 2.0

# Goals follow from the pack and the track's length: the medals ask for more passengers pack by
# pack, and their time limits for a faster pace (seconds per metre of track); the count goal wants
# every passenger home, the bonus every passenger at a gold pace or better.
PASSENGERS = 12
MEDAL_PASSENGERS = {1: (4, 8, 11), 2: (5, 8, 11), 3: (6, 9, 12)}
MEDAL_PACE = {1: (1.0, 0.25, 0.16), 2: (0.9, 0.22, 0.15), 3: (0.8, 0.2, 0.14)}
BONUS_PACE = 0.13


def goals(pack, length):
    """(seconds, passengers) for Bronze, Silver, Gold; the count goal's passengers; the bonus's."""
    medals = [(int(math.ceil(pace * length)), count) for pace, count in zip(MEDAL_PACE[pack], MEDAL_PASSENGERS[pack])]
    return medals[0], medals[1], medals[2], PASSENGERS, (int(math.ceil(BONUS_PACE * length)), PASSENGERS)


def level(name, theme, leaderboard, description, pack, tiles, ceiling=(), decorations=(), obstacles=(), specials=()):
    return dict(name=name, theme=theme, leaderboard=leaderboard, description=description, pack=pack, tiles=tiles,
                ceiling=ceiling, decorations=decorations, obstacles=obstacles, specials=specials)


# Pieces stand at (tile, metres into that tile): (3, 6.0) is 6 m past the start of the fourth tile.
LEVELS = [
    # ---- Pack1: after the first five, a gentle level of the cave theme ----
    level("Level06", 1, "level06", "Under the cave roof", 1,
          [("Flat", 35), ("Bump", 20), ("Flat", 25), ("Ramp", 12), ("Flat", 30)],
          ceiling=[((0, 8), 22, 9.0), ((4, 2), 24, 9.0)],
          decorations=[("DecoSign", (0, 8), 3.0, (0, 0, 0), (0.3, 3, 2), 3.0), ("DecoRock", (2, 10), 1.0, (0, 0, 0), (3, 2, 3), 4.0)],
          obstacles=[("ObsCrate", (2, 14), 0.12, (0, 0, 0), (1, 0.24, 1), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialBoost", (2, 4), 1.0), ("SpecialFinish", None, 3.0)]),

    # ---- Pack2 ----
    level("Level07", 2, "level07", "Down in the hollow", 2,
          [("Flat", 30), ("Dip", 22), ("Flat", 20), ("Bump", 20), ("Flat", 18), ("Ramp", 12), ("Flat", 28)],
          decorations=[("DecoRock", (0, 18), 1.0, (0, 0, 0), (3, 3, 3), 4.0), ("DecoTree", (6, 14), 4.0, (0, 0, 0), (2, 9, 2), 5.0)],
          obstacles=[("ObsCrate", (2, 10), 0.12, (0, 0, 0), (1, 0.24, 1), 0.0),
                     ("ObsLog", (4, 8), 0.12, (0, 0, 0), (5, 0.24, 0.4), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialFreeze", (1, 11), 1.0), ("SpecialFinish", None, 3.0)]),
    level("Level08", 0, "level08", "Rolling hills", 2,
          [("Flat", 28), ("Bump", 20), ("Flat", 18), ("Dip", 22), ("Flat", 18), ("Ramp", 12), ("Flat", 30)],
          decorations=[("DecoTree", (0, 14), 4.0, (0, 0, 0), (2, 8, 2), 4.0),
                       ("DecoSign", (4, 8), 3.0, (0, 0, 10), (0.3, 3, 2), 2.0),
                       ("DecoRock", (6, 20), 1.0, (0, 0, 0), (2, 2, 2), 3.0)],
          obstacles=[("ObsCrate", (0, 22), 0.12, (0, 45, 0), (1, 0.24, 1), 0.0),
                     ("ObsCrate", (6, 8), 0.12, (0, 0, 0), (0.8, 0.24, 0.8), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialBirds", (2, 8), 5.0), ("SpecialAnim", (6, 12), 2.0),
                    ("SpecialFinish", None, 3.0)]),
    level("Level09", 1, "level09", "Mind the crack", 2,
          [("Flat", 35), ("Gap", 6), ("Flat", 25), ("Dip", 22), ("Flat", 18), ("Ramp", 12), ("Flat", 30)],
          ceiling=[((0, 8), 24, 9.0), ((6, 4), 22, 9.0)],
          decorations=[("DecoSign", (0, 28), 3.0, (0, 0, 0), (0.3, 3, 2), 3.0)],
          obstacles=[("ObsWater", (3, 11), 0.5, (0, 0, 0), (6, 1, 14), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialStance", (2, 10), 1.0), ("SpecialFinish", None, 3.0)]),
    level("Level10", 2, "level10", "Broken bridge", 2,
          [("Flat", 32), ("Gap", 6), ("Flat", 20), ("Bump", 20), ("Flat", 16), ("Ramp", 12), ("Flat", 16), ("Dip", 22),
           ("Flat", 24)],
          decorations=[("DecoRock", (2, 8), 1.0, (0, 0, 0), (3, 3, 3), 4.0), ("DecoTree", (8, 10), 4.0, (0, 0, 0), (2, 9, 2), 5.0)],
          obstacles=[("ObsSinking", (4, 8), -0.5, (0, 0, 0), (6, 1, 8), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialSlowMo", (2, 10), 1.0), ("SpecialFinish", None, 3.0)]),
    level("Level11", 0, "level11", "Two steps up", 2,
          [("Flat", 30), ("Ramp", 12), ("Flat", 22), ("Gap", 6), ("Flat", 20), ("Bump", 20), ("Flat", 16), ("Ramp", 12),
           ("Flat", 28)],
          decorations=[("DecoTree", (0, 10), 4.0, (0, 0, 0), (2, 8, 2), 4.0), ("DecoSign", (2, 6), 3.0, (0, 0, 0), (0.3, 3, 2), 3.0)],
          obstacles=[("ObsCrate", (2, 10), 0.12, (0, 0, 0), (1, 0.24, 1), 0.0),
                     ("ObsLog", (6, 8), 0.12, (0, 0, 0), (5, 0.24, 0.4), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialBoost", (0, 22), 1.0), ("SpecialHint", (4, 8), 1.0),
                    ("SpecialFinish", None, 3.0)]),

    # ---- Pack3 ----
    level("Level12", 1, "level12", "Deep cave", 3,
          [("Flat", 30), ("Bump", 20), ("Flat", 18), ("Gap", 7), ("Flat", 20), ("Dip", 22), ("Flat", 16), ("Ramp", 12),
           ("Flat", 28)],
          ceiling=[((0, 6), 22, 9.0), ((4, 0), 20, 9.0), ((8, 2), 22, 9.0)],
          decorations=[("DecoSign", (0, 24), 3.0, (0, 0, 0), (0.3, 3, 2), 3.0), ("DecoRock", (6, 6), 1.0, (0, 0, 0), (3, 2, 3), 4.0)],
          obstacles=[("ObsWater", (5, 11), 0.5, (0, 0, 0), (6, 1, 14), 0.0),
                     ("ObsCrate", (6, 8), 0.12, (0, 0, 0), (1, 0.24, 1), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialFreeze", (4, 10), 1.0), ("SpecialFinish", None, 3.0)]),
    level("Level13", 2, "level13", "The old quarry", 3,
          [("Flat", 30), ("Ramp", 12), ("Flat", 20), ("Dip", 22), ("Flat", 18), ("Gap", 7), ("Flat", 20), ("Ramp", 12),
           ("Flat", 28)],
          decorations=[("DecoRock", (0, 20), 1.0, (0, 0, 0), (3, 3, 3), 4.0), ("DecoTree", (8, 12), 4.0, (0, 0, 0), (2, 9, 2), 5.0)],
          obstacles=[("ObsCrate", (2, 8), 0.12, (0, 0, 0), (1, 0.24, 1), 0.0),
                     ("ObsSinking", (6, 10), -0.5, (0, 0, 0), (6, 1, 8), 0.0),
                     ("ObsSpinner", (8, 8), 6.5, (0, 0, 0), (1, 6, 1), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialStance", (4, 8), 1.0), ("SpecialFinish", None, 3.0)]),
    level("Level14", 0, "level14", "Stairway", 3,
          [("Flat", 30), ("Ramp", 12), ("Flat", 20), ("Gap", 7), ("Flat", 18), ("Ramp", 12), ("Flat", 16), ("Bump", 20),
           ("Flat", 16), ("Ramp", 12), ("Flat", 28)],
          decorations=[("DecoTree", (0, 12), 4.0, (0, 0, 0), (2, 8, 2), 4.0), ("DecoSign", (6, 6), 3.0, (0, 0, 0), (0.3, 3, 2), 3.0)],
          obstacles=[("ObsLog", (2, 8), 0.12, (0, 0, 0), (5, 0.24, 0.4), 0.0),
                     ("ObsCrate", (8, 8), 0.12, (0, 0, 0), (1, 0.24, 1), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialBoost", (0, 22), 1.0), ("SpecialBirds", (7, 10), 5.0),
                    ("SpecialFinish", None, 3.0)]),
    level("Level15", 1, "level15", "Through the mountain", 3,
          [("Flat", 30), ("Gap", 7), ("Flat", 20), ("Bump", 20), ("Flat", 16), ("Ramp", 12), ("Flat", 16), ("Dip", 22),
           ("Flat", 16), ("Gap", 7), ("Flat", 28)],
          ceiling=[((0, 6), 22, 9.0), ((4, 0), 16, 9.0), ((6, 0), 16, 9.0), ((10, 2), 22, 9.0)],
          decorations=[("DecoSign", (0, 24), 3.0, (0, 0, 0), (0.3, 3, 2), 3.0), ("DecoRock", (6, 8), 1.0, (0, 0, 0), (3, 2, 3), 4.0)],
          obstacles=[("ObsWater", (7, 11), 0.5, (0, 0, 0), (6, 1, 14), 0.0),
                     ("ObsLog", (2, 8), 0.12, (0, 0, 0), (5, 0.24, 0.4), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialSlowMo", (4, 8), 1.0), ("SpecialFinish", None, 3.0)]),
    level("Level16", 2, "level16", "Windmill ridge", 3,
          [("Flat", 30), ("Bump", 20), ("Flat", 18), ("Gap", 7), ("Flat", 18), ("Ramp", 12), ("Flat", 16), ("Dip", 22),
           ("Flat", 16), ("Gap", 7), ("Flat", 28)],
          decorations=[("DecoRock", (0, 18), 1.0, (0, 0, 0), (3, 3, 3), 4.0), ("DecoTree", (10, 14), 4.0, (0, 0, 0), (2, 9, 2), 5.0)],
          obstacles=[("ObsSpinner", (4, 9), 6.5, (0, 0, 0), (1, 6, 1), 0.0),
                     ("ObsMover", (6, 8), 9.0, (0, 0, 0), (4, 1, 2), 0.0),
                     ("ObsSinking", (8, 8), -0.5, (0, 0, 0), (6, 1, 8), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialFreeze", (2, 8), 1.0), ("SpecialFinish", None, 3.0)]),
    level("Level17", 0, "level17", "Summit run", 3,
          [("Flat", 30), ("Ramp", 12), ("Flat", 18), ("Gap", 7), ("Flat", 18), ("Bump", 20), ("Flat", 16), ("Ramp", 12),
           ("Flat", 16), ("Dip", 22), ("Flat", 16), ("Gap", 7), ("Flat", 28)],
          decorations=[("DecoTree", (0, 12), 4.0, (0, 0, 0), (2, 8, 2), 4.0), ("DecoSign", (6, 6), 3.0, (0, 0, 0), (0.3, 3, 2), 3.0),
                       ("DecoRock", (12, 12), 1.0, (0, 0, 0), (2, 2, 2), 3.0)],
          obstacles=[("ObsCrate", (2, 8), 0.12, (0, 0, 0), (1, 0.24, 1), 0.0),
                     ("ObsLog", (8, 8), 0.12, (0, 0, 0), (5, 0.24, 0.4), 0.0),
                     ("ObsSinking", (10, 8), -0.5, (0, 0, 0), (6, 1, 8), 0.0)],
          specials=[("SpecialSpawner", (0, 5), 1.0), ("SpecialBoost", (0, 22), 1.0), ("SpecialStance", (6, 8), 1.0),
                    ("SpecialFinish", None, 3.0)]),
]


def ground_profile(tiles):
    """The tiles placed: (piece kind, start z, base height, length), and the end z and height."""
    placed = []
    z = 0.0
    y = 0.0
    for kind, length in tiles:
        placed.append((kind, z, y, float(length)))
        z += length
        if kind == "Ramp":
            y += RAMP_RISE
    return placed, z, y


def along(placed, where):
    """The z of a (tile, metres into it) position."""
    tile, offset = where
    return placed[tile][1] + offset


def height_at(placed, z):
    for kind, start, base, length in placed:
        if start <= z <= start + length:
            t = (z - start) / length
            if kind == "Ramp":
                return base + RAMP_RISE * t
            if kind == "Bump":
                return base + HUMP * math.sin(math.pi * t)
            if kind == "Dip":
                return base - HUMP * math.sin(math.pi * t)
            return base
    kind, start, base, length = placed[-1]
    return base + (RAMP_RISE if kind == "Ramp" else 0.0)


def vec(v):
    return ",".join("%.3f" % c for c in v)


def write(lv, folder):
    prefix = "T%d_" % lv["theme"]
    placed, end_z, end_y = ground_profile(lv["tiles"])
    (bs, bf), (ss, sf), (gs, gf), count, (xs, xf) = goals(lv["pack"], end_z)
    out = []
    out.append('<Level Name="%s" Description="%s" Note="" TextA="" Type="Theme%d" FormatTag="v01" Leaderboard="%s">' %
               (lv["name"], lv["description"], lv["theme"], lv["leaderboard"]))
    out.append("  <Goals>")
    out.append('    <Bronze Second="%d" First="%d" />' % (bs, bf))
    out.append('    <Silver Second="%d" First="%d" />' % (ss, sf))
    out.append('    <Gold Second="%d" First="%d" />' % (gs, gf))
    out.append('    <CountGoal First="%d" />' % count)
    out.append('    <BonusGoal Second="%d" First="%d" />' % (xs, xf))
    out.append("  </Goals>")
    out.append("  <Points>")
    for kind, start, base, length in placed:
        out.append('    <Point Pos="%s" />' % vec((0.2, base, start)))
    out.append('    <Point Pos="%s" />' % vec((0.2, end_y, end_z)))
    out.append("  </Points>")
    out.append("  <Tiles>")
    for kind, start, base, length in placed:
        out.append('    <Tile Type="%s%s" Pos="%s" Length="%g" />' % (prefix, kind, vec((0, base, start)), length))
    out.append("  </Tiles>")
    if lv["theme"] == 1:
        if lv["ceiling"]:
            out.append("  <CeilingTiles>")
            for where, length, above in lv["ceiling"]:
                start = along(placed, where)
                out.append('    <Tile Type="T1_Ceiling" Pos="%s" Length="%g" />' %
                           (vec((0, height_at(placed, start) + above, start)), length))
            out.append("  </CeilingTiles>")
    for container, item, entries in (("Decorations", "Decoration", lv["decorations"]), ("Obstacles", "Obstacle", lv["obstacles"])):
        if not entries:
            out.append("  <%s />" % container)
            continue
        out.append("  <%s>" % container)
        for piece, where, above, rot, scale, x in entries:
            z = along(placed, where)
            out.append('    <%s Type="%s" Pos="%s" Rot="%s" Scale="%s" />' %
                       (item, piece, vec((x, height_at(placed, z) + above, z)), vec(rot), vec(scale)))
        out.append("  </%s>" % container)
    out.append("  <Specials>")
    for piece, where, above in lv["specials"]:
        # The finish gate stands just before the track's end.
        z = end_z - 5.0 if where is None else along(placed, where)
        out.append('    <Special Type="%s" Pos="%s" />' % (piece, vec((0, height_at(placed, z) + above, z))))
    out.append("  </Specials>")
    out.append("</Level>")
    path = os.path.join(folder, lv["name"] + ".xml")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    return path


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "Content", "Resources", "Levels")
    names = set(sys.argv[1:])
    for lv in LEVELS:
        if not names or lv["name"] in names:
            print(write(lv, folder))


if __name__ == "__main__":
    main()
