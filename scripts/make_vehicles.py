#!/usr/bin/env python3
"""Writes the four lamp vehicles of data/ (VEH2A.BST, VEH2B.BST, VEH3A.BST, VEH3B.BST) and
compiles each with vorlan-compile, so the file carries the brain its design makes.

Every vehicle has the same body and the same two eyes, one looking 90 degrees to the left and
one 90 degrees to the right, each with a field 90 degrees to either side: together they see all
round, and a lamp straight ahead or straight behind falls half in each field, so the two eyes
balance there and steer by how far the lamp lies to one side.
They differ only in how the eyes are wired to the wheels:

    2a  each eye excites the wheel on its own side      turns away, slows when far  "fear"
    2b  each eye excites the wheel on the other side    turns to it, speeds into it "aggression"
    3a  each eye inhibits the wheel on its own side     approaches, stops facing it "love"
    3b  each eye inhibits the wheel on the other side   approaches, turns away      "explorer"

The 3 vehicles' wheels have a resting input (a base drive), so they run when they see nothing.

Run it from the top of the source tree after changing a vehicle, then rebuild the scenes:
    /usr/bin/python3 scripts/make_vehicles.py [build/src/vorlan-compile]
    /usr/bin/python3 scripts/make_scenes.py
"""
import math
import os
import subprocess
import sys

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

# One eye: direction (degrees, negative is to the left), half-width of its field (degrees).
EYE_ANGLE = 90
EYE_FOCUS = 90
# The wheels integrate the spikes of the eyes: a wheel's charge keeps this share of itself
# from tick to tick, so its speed follows the eye's firing rate smoothly.
WHEEL_SUSTAIN = 0.8

# name: (colour, crossed, weight of an eye spike on its wheel, base drive of each wheel)
VEHICLES = {
    "VEH2A": (14, False, 0.4, (0.0, 0.0)),
    "VEH2B": (10, True, 0.4, (0.0, 0.0)),
    "VEH3A": (13, False, -0.16, (0.1, 0.1)),
    "VEH3B": (11, True, -0.16, (0.1, 0.1)),
}

BODY = """glyph
np 7     xyc 1.000000 0.000000 -2
    xyc 0.200000 0.800000 -2
    xyc -0.800000 0.800000 -2
    xyc -0.800000 -0.800000 -2
    xyc 0.200000 -0.800000 -2
    xyc 1.000000 0.000000 -2
    xyc -0.800000 0.800000 -2
endglyph
"""

# Serial numbers of the design glyphs.
LEFT_EYE, RIGHT_EYE, LEFT_WHEEL, RIGHT_WHEEL = 1, 2, 3, 4


def group(serial, x, y, label, kind, seek, sustain, faceing=0, label2=""):
    """A one-neuron group at (x, y) of the design, 6 by 2 grid units."""
    return (f"NGlyph\n    DGlyph  xywh {x} {y} 6 2 serial {serial} endDGlyph\n"
            f"    xyzreps 1 1 1\n    label {label}\n    label2 {label2}\n"
            f"    type {ord(kind)} faceing {faceing}\n"
            f"    s_seek {seek:g} s_leak 1 c_sus {sustain:g}\n    endNGlyph\n")


def end(who, x, y, weight, tag="CConn"):
    return (f"    {tag}     range         xyz_se 0 0 0 0 0 0 \n"
            f"        xyzwrap_flags 0 0 0\n"
            f"        xyse_weights {weight:g} {weight:g} 1 1 1 1\n        endCRange\n"
            f"        who {who} xy {x} {y} faceing 0 endCConn\n")


def link(serial, src, src_xy, dst, dst_xy, weight):
    (x1, y1), (x2, y2) = src_xy, dst_xy
    box = f"{min(x1, x2)} {min(y1, y2)} {abs(x2 - x1)} {abs(y2 - y1)}"
    return (f"CGlyph\n    DGlyph  xywh {box} serial {serial} endDGlyph\n"
            + end(src, x1, y1, 1, tag="from") + end(dst, x2, y2, weight)
            + f"    NVec  xy1 {x1} {y1} xy2 {x2} {y2} endNVec\n    endCGlyph\n")


def vehicle(colour, crossed, weight, drive):
    # The design reads like the vehicle seen from above, nose to the right: the left eye and
    # the left wheel on the top row, the right ones on the bottom row.
    groups = [
        group(LEFT_EYE, 0, 0, f"$Eye D H{-EYE_ANGLE} S0 F{EYE_FOCUS}", "i", 0, 0.99,
              label2="left eye"),
        group(RIGHT_EYE, 0, 8, f"$Eye D H{EYE_ANGLE} S0 F{EYE_FOCUS}", "i", 0, 0.99,
              label2="right eye"),
        group(LEFT_WHEEL, 20, 0, "$Wheel Left", "o", drive[0], WHEEL_SUSTAIN, faceing=1),
        group(RIGHT_WHEEL, 20, 8, "$Wheel Right", "o", drive[1], WHEEL_SUSTAIN, faceing=1),
    ]
    left_to, right_to = (RIGHT_WHEEL, LEFT_WHEEL) if crossed else (LEFT_WHEEL, RIGHT_WHEEL)
    wheel_xy = {LEFT_WHEEL: (20, 1), RIGHT_WHEEL: (20, 9)}
    links = [link(5, LEFT_EYE, (6, 1), left_to, wheel_xy[left_to], weight),
             link(6, RIGHT_EYE, (6, 9), right_to, wheel_xy[right_to], weight)]
    # The reader puts each glyph first in its list; vorlan-compile writes them back in the
    # order they were compiled, so the eyes come first in the brain.
    return ("beastfile\nboardo\nxy 0.000000 0.000000\nradi 1.000000\nhide_it 0\n"
            "can_collide 1\ndammage 1.000000\narmor 0.000000\nheading 0.000000\n"
            f"default_color {colour}\ndisplay_class 0\n{BODY}endboardo\n"
            "radians\nnum_neurons 0\nbumper_length 0.1\nfat 1\n"
            "n_design\n" + "".join(reversed(groups)) + "end_n_design\n"
            "c_design\n" + "".join(reversed(links)) + "end_c_design\n"
            f"ProbeNGlyph {LEFT_EYE}\nendbeast\n")


# --- The help page's picture: the four wirings seen from above, noses to the right ----------
# The help viewer shows a drawing 6 units wide with its origin 1.8 units right of the screen's
# centre: x from -1.2 to 1.2 lands on the right third of the screen, beside the page's text.

EXCITE, INHIBIT, BODY_COLOUR, PART_COLOUR = 10, 12, 7, 15
CELLS = {"2a": (-0.5, -0.72), "2b": (0.62, -0.72), "3a": (-0.5, 0.78), "3b": (0.62, 0.78)}


def polyline(points, colour):
    """xyc lines for a polyline: the pen moves to the first point, then draws."""
    out = [(points[0][0], points[0][1], -1)]
    out += [(x, y, colour) for x, y in points[1:]]
    return out


def ring(cx, cy, r, colour, n=8):
    return polyline([(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n))
                     for k in range(n + 1)], colour)


def box(x0, y0, x1, y1, colour):
    return polyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)], colour)


def wiring(cx, cy, crossed, colour):
    eye = {"left": (cx + 0.34, cy - 0.2), "right": (cx + 0.34, cy + 0.2)}
    wheel = {"left": (cx - 0.22, cy - 0.26), "right": (cx - 0.22, cy + 0.26)}
    pts = box(cx - 0.4, cy - 0.3, cx + 0.4, cy + 0.3, BODY_COLOUR)
    for side, sign in (("left", -1), ("right", 1)):
        pts += box(cx - 0.34, cy + sign * 0.3, cx - 0.1, cy + sign * 0.38, PART_COLOUR)
        pts += ring(eye[side][0] + 0.06, eye[side][1], 0.06, PART_COLOUR)
    pairs = (("left", "right"), ("right", "left")) if crossed else (("left", "left"),
                                                                   ("right", "right"))
    for src, dst in pairs:
        pts += polyline([eye[src], wheel[dst]], colour)
        # An inhibiting link ends in a short bar across it.
        if colour == INHIBIT:
            x, y = wheel[dst]
            pts += polyline([(x - 0.05, y - 0.05), (x + 0.05, y + 0.05)], colour)
    return pts


def write_picture(path):
    pts = []
    for name, (cx, cy) in CELLS.items():
        pts += wiring(cx, cy, name[1] == "b", EXCITE if name[0] == "2" else INHIBIT)
    lines = [f"xyc {x:f} {y:f} {c}" for x, y, c in pts]
    with open(path, "w") as f:
        f.write(f"glyphfile\nnp {len(pts)}     " + "\n    ".join(lines) + "\nendglyph\n")


def main():
    write_picture(os.path.normpath(os.path.join(DATA, "help", "vehicles.gly")))
    compiler = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "src",
                                                                  "vorlan-compile")
    paths = []
    for name, (colour, crossed, weight, drive) in VEHICLES.items():
        path = os.path.normpath(os.path.join(DATA, name + ".BST"))
        with open(path, "w") as f:
            f.write(vehicle(colour, crossed, weight, drive))
        paths.append(path)
    subprocess.run([compiler] + paths, check=True)


if __name__ == "__main__":
    main()
