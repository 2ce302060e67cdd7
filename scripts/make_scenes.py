#!/usr/bin/env python3
"""Writes the sample scenes of data/ from the sample beasts, drawings and board objects.

Every object is embedded in the scene, so a scene reads the same from any directory. Run it
from the top of the source tree after changing a sample beast or drawing:
    python3 scripts/make_scenes.py
"""
import math
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def body(path, magic):
    """The section body of a file: everything after its magic word."""
    words = open(os.path.join(DATA, path)).read()
    head, rest = words.split("\n", 1)
    assert head.strip() == magic, path
    return rest


def glyph(name):
    return "glyph\n" + body(name, "glyphfile")


def boardo(gly, x, y, radi, color=15, heading=0.0, collide=1):
    return (f"boardo\nxy {x:f} {y:f}\nradi {radi:f}\nhide_it 0\ncan_collide {collide}\n"
            f"dammage 1.000000\narmor 0.000000\nheading {heading:f}\ndefault_color {color}\n"
            f"display_class 0\n{glyph(gly)}endboardo\n")


def beast(bst, x, y, heading=0.0):
    """The beast file's body with its place on the board replaced."""
    text = body(bst, "beastfile")
    out = []
    for line in text.split("\n"):
        if line.startswith("xy ") and not out_has_boardo_end(out):
            line = f"xy {x:f} {y:f}"
        elif line.startswith("heading ") and not out_has_boardo_end(out):
            line = f"heading {heading:f}"
        out.append(line)
    return "beast\n" + "\n".join(out)


def out_has_boardo_end(lines):
    return "endboardo" in lines


def walls(xmax, ymax):
    """Four walls just inside the board edge would hide it; the board edge is felt already."""
    return ""


def scene(name, xmax, ymax, objects, beasts, show_sight=0, show_circles=0):
    text = ("scenariofile\nback_color 0\noptical_min_angle 0.087266\n"
            f"max {xmax:f} {ymax:f}\nshow_circles {show_circles}\nshow_smell 1\nshow_fat 1\n"
            f"show_status 1\nshow_sound 1\nhear_sound 1\nshow_sight {show_sight}\n"
            "show_probes 1\n")
    # The reader puts each object first in its list: write them in reverse so the list
    # order in memory is the order given here.
    for o in reversed(objects):
        text += o
    for b in reversed(beasts):
        text += b
    text += "endscenario\n"
    with open(os.path.join(DATA, name), "w") as f:
        f.write(text)


# --- The social and learning samples: the caller and its listeners, the learner ---------------


def call_scene(deg):
    """The caller strolls in a slow circle and calls all the time; two listeners, one facing
    away and one across the board, turn towards the sound and follow it."""
    scene("CALL.SCN", 60, 34, [],
          [beast("CALLER.BST", 30, 6, heading=0.0),
           beast("LISTENER.BST", 14, 20, heading=180 * deg),
           beast("LISTENER.BST", 50, 22, heading=80 * deg)])


def learn_scene(deg):
    """Red rocks and the learner: it bumps into them at first, and learns to back away from
    what its red eye sees before it touches."""
    rocks = [(20, 6), (34, 5), (49, 8), (27, 14), (42, 16), (55, 19), (14, 22), (30, 25),
             (46, 28), (6, 30), (20, 31), (38, 33)]
    scene("LEARN.SCN", 60, 34,
          [boardo("ROCK.GLY", x, y, 2.0, color=12) for x, y in rocks],
          [beast("LEARNER.BST", 8, 17, heading=0.0)], show_sight=1)


def social_scenes(deg):
    call_scene(deg)
    learn_scene(deg)


def main():
    deg = math.pi / 180
    scene("SEEKER.SCN", 60, 34,
          [boardo("LAMP.GLY", 48, 10, 2.0, color=15)],
          [beast("SEEKER.BST", 10, 24, heading=-5 * deg)], show_sight=1)
    social_scenes(deg)


if __name__ == "__main__":
    main()
