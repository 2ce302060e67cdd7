#!/usr/bin/env python3
"""Writes the sample scenes of data/ from the sample beasts, drawings and board objects.

Every object is embedded in the scene, so a scene reads the same from any directory. Run it
from the top of the source tree after changing a sample beast or drawing:
    /usr/bin/python3 scripts/make_scenes.py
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


def beast(bst, x, y, heading=0.0, armor=None):
    """The beast file's body with its place on the board (and its armour, when given)
    replaced."""
    text = body(bst, "beastfile")
    out = []
    for line in text.split("\n"):
        if line.startswith("xy ") and not out_has_boardo_end(out):
            line = f"xy {x:f} {y:f}"
        elif line.startswith("heading ") and not out_has_boardo_end(out):
            line = f"heading {heading:f}"
        elif line.startswith("armor ") and armor is not None and not out_has_boardo_end(out):
            line = f"armor {armor:f}"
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


# ---- Living samples: the avoider, the forager and the hunt -------------------------------------
# Board-object files (".BO") hold a stand-alone object with its drawing embedded at unit scale,
# the form a scene's "boardofile" line reads; the scenes below embed the same objects.


def boardo_file(name, gly, radi, color=15):
    """Writes a stand-alone board-object file at the origin."""
    text = "boardofile\n" + boardo(gly, 0, 0, radi, color=color)[len("boardo\n"):]
    with open(os.path.join(DATA, name), "w") as f:
        f.write(text)


def rock(x, y, radi):
    return boardo("ROCK.GLY", x, y, radi, color=7)


def wall(x, y, half_length, heading=0.0):
    """A straight wall: WALL.GLY runs from -1 to 1, so its radius is half its length."""
    return boardo("WALL.GLY", x, y, half_length, color=6, heading=heading)


def living_samples():
    boardo_file("ROCK.BO", "ROCK.GLY", 2.0, color=7)
    boardo_file("WALL.BO", "WALL.GLY", 5.0, color=6)
    # The avoider's arena: the board edge, two short walls and rocks of several sizes.
    scene("AVOIDER.SCN", 60, 40,
          [rock(20, 12, 2.0), rock(38, 29, 3.0), rock(46, 10, 2.0), rock(14, 30, 1.5),
           wall(30, 20, 5.0), wall(52, 24, 5.0, heading=math.pi / 2)],
          [beast("AVOIDER.BST", 8, 20, heading=0.3)], show_circles=1)
    # Food comes from beasts that die: FOOD.BST starts starved, so each one turns into 20 fat
    # particles in the first ticks of the run (one death per tick).
    # The forager starts half full, with a first meal just ahead of it; far apart, the three
    # other sources are found by their scent.
    food = [beast("FOOD.BST", 18, 16), beast("FOOD.BST", 110, 20), beast("FOOD.BST", 25, 85),
            beast("FOOD.BST", 105, 80)]
    scene("FORAGER.SCN", 130, 100, [], [beast("FORAGER.BST", 10, 10, heading=0.5)] + food)
    # The prey of the hunt wears thicker armour than PREY.BST, so that it lives through the
    # first bites: the chase goes on for minutes, not seconds.
    scene("HUNT.SCN", 60, 40, [],
          [beast("PREDATOR.BST", 10, 20, heading=0.0),
           beast("PREY.BST", 35, 22, heading=1.0, armor=0.75)])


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
    what its red eye sees before it touches. The rocks stand well apart, so that the eye fires
    on one rock near and ahead rather than on several far off, and the first two lie on the
    learner's way: it runs into rocks in its first seconds, while the sight of the rock and
    the fright of the bump come together."""
    rocks = [(21, 19), (42, 7), (45, 30), (7, 10), (10, 26), (57, 12)]
    scene("LEARN.SCN", 60, 34,
          [boardo("ROCK.GLY", x, y, 2.0, color=12) for x, y in rocks],
          [beast("LEARNER.BST", 8, 17, heading=0.0)], show_sight=1)


def ecology_scene(deg):
    """Every kind of sample beast on one board: the seeker and its lamp, the caller and a
    listener, the hunt, the avoider by a wall, the forager with food to find, and the learner
    among red rocks."""
    red_rocks = [boardo("ROCK.GLY", x, y, 2.0, color=12) for x, y in
                 [(60, 48), (72, 42), (78, 56), (64, 60)]]
    scene("ECOLOGY.SCN", 100, 68,
          [boardo("LAMP.GLY", 12, 8, 2.0, color=15),
           boardo("WALL.GLY", 30, 56, 6.0, color=6)] + red_rocks,
          [beast("SEEKER.BST", 30, 20, heading=-150 * deg),
           beast("CALLER.BST", 50, 10, heading=0.0),
           beast("LISTENER.BST", 44, 30, heading=180 * deg),
           beast("PREDATOR.BST", 70, 12, heading=0.0),
           beast("PREY.BST", 95, 14, heading=1.0),
           beast("AVOIDER.BST", 10, 46, heading=0.3),
           beast("FORAGER.BST", 8, 62, heading=-0.5),
           beast("LEARNER.BST", 50, 50, heading=0.0),
           beast("FOOD.BST", 40, 62), beast("FOOD.BST", 94, 60)])


def social_scenes(deg):
    call_scene(deg)
    learn_scene(deg)
    ecology_scene(deg)


# --- The four lamp vehicles (scripts/make_vehicles.py writes their beasts) --------------------


def vehicle_scenes(deg):
    """One vehicle and one dim red lamp in the middle of the board. Each starts where its
    behaviour shows within seconds: the lamp ahead and a little to one side. The fearful one
    slows as it flees but never quite stops: its board is wide enough for minutes of it."""
    def lamps(places):
        return [boardo("LAMP.GLY", x, y, 2.0, color=12) for x, y in places]
    lamp = lamps([(30, 20)])
    scene("VEH2A.SCN", 240, 180, lamps([(120, 90)]), [beast("VEH2A.BST", 111, 88, heading=0.0)])
    scene("VEH2B.SCN", 60, 40, lamp, [beast("VEH2B.BST", 8, 8, heading=0.0)])
    scene("VEH3A.SCN", 60, 40, lamp, [beast("VEH3A.BST", 8, 32, heading=0.0)])
    scene("VEH3B.SCN", 60, 40, lamp, [beast("VEH3B.BST", 14, 30, heading=-35 * deg)])


def main():
    deg = math.pi / 180
    # The seeker starts near enough to see the lamp at once, with the lamp 24 degrees to its
    # left: it turns to it and arrives within seconds.
    scene("SEEKER.SCN", 60, 34,
          [boardo("LAMP.GLY", 48, 10, 2.0, color=15)],
          [beast("SEEKER.BST", 32, 14, heading=10 * deg)], show_sight=1)
    social_scenes(deg)
    living_samples()
    vehicle_scenes(deg)


if __name__ == "__main__":
    main()
