// Snapshots of what the editors edit, for their undo history: each object written in its own
// file format into memory, with what that format leaves out kept beside it (the names of the
// files its parts were read from, and the numbers it rounds, exactly). Restoring reads the
// text back and leaves the object as it was when the snapshot was taken, its lists in the
// same order.
#pragma once

#include <string>

class Beast;
class BoardGlyph;
class Scenario;

/// A drawing, the name of the file it came from and its coordinates exactly.
std::string drawing_snapshot(const BoardGlyph& bg);
/// False (the drawing untouched) when the text does not read back.
bool restore_drawing(BoardGlyph& bg, const std::string& snapshot);

/// A beast with its body drawing embedded, its design and whatever brain it holds; its place,
/// heading, fat and body exactly (the brain at the file's precision: the beast editor holds
/// none).
std::string beast_snapshot(Beast& b);
/// Fills `b` in place (it keeps its identity and its place in any list); false (the beast
/// untouched) when the text does not read back.
bool restore_beast(Beast& b, const std::string& snapshot);

/// A scene with every object embedded at full precision, and `marked` (the position of one
/// beast in the scene's list, -1 for none) so that a beast an editor holds is found again.
/// The random source's state is left out: drawing may draw from it without changing the scene.
std::string scene_snapshot(Scenario& sc, int marked);
/// Fills `sc` in place and gives back the marked position; false when the text does not
/// read back (the scene is then empty).
bool restore_scene(Scenario& sc, const std::string& snapshot, int& marked);
