// The running state of a scene in its file: the "run_" lines that a scene saved during a run
// holds beyond what the editor's save writes, so that a run read back from the file goes on
// exactly as the saved run went on.
//
// The sections of board objects and beasts hold their numbers with six digits and hold no
// levels of a running brain at all. A saved run writes each section as the editor's save
// embeds it, then lines that give every number the tick reads exactly (floats with nine
// significant digits, doubles with seventeen) and what the sections do not hold:
//
// after a board object or a beast, for the object read last:
//   run_place X Y HEADING RADI DAMMAGE ARMOR
//   run_glyph N X1 Y1 ... XN YN          the drawing's points as they stand (already at radi)
// after a beast, for the beast read last:
//   run_beast FAT JAW_FATIGUE BUMPER_LENGTH BUMPER_ANGLE
//   run_eye K ANGLE FOCUS                the K-th eye its section lists (from 0)
//   run_nose_target K V                  the same for the K-th listed entry of an organ;
//   run_smell_target, run_left_ear_target, run_right_ear_target, run_voice_target K V
//   run_neuron I STIMIN CHARGE FIRED IS_OUT STIMIN_LEAK STIMIN_SEEK CHARGE_SUSTAIN
//   run_link I K W LEARN_RATE FORGET_RATE FORGET_FACTOR     link K of neuron I
// for the scene:
//   run_board XMAX YMAX OPTICAL_MIN_ANGLE
//   run_wind DIR                         the wind's cosine, sine and drift follow from it
//   run_smell_particle X Y V, run_fat_particle X Y V        oldest first
//   run_random S                         the random source's state
//   run_tick N                           ticks run before the save
//
// Every operand is a number. A reader that skips words it does not know (the scenario reader
// of every version) passes over these lines without taking a number for a keyword, and a file
// without them reads as it always has.
#pragma once

#include <cstdio>

#include "kwfile/kwfile.h"
#include "scena/tick_count.h"

class BoardO;
class Beast;
class Scenario;

namespace run_state {

/// Writes the running state of a board object (after its section).
void write_object(kw::Writer& out, const BoardO& bo);
/// Writes the running state of a beast (after its section): its place and drawing too.
void write_beast(kw::Writer& out, const Beast& b);
/// Writes the scene's running state: board, wind, particles, random state and `tick`.
void write_scene(kw::Writer& out, const Scenario& sc, Tick tick);

/// True when `word` is a keyword of the running state.
bool is_state_word(const char* word);

/// Reads the operands of the running-state line `word` into `sc`: `last_object` is the object
/// read last (a board object or a beast), `last_beast` the beast read last, either null. False
/// after a message when an operand is missing or out of range, or the line has no object to
/// apply to.
bool read_line(std::FILE* fp, const char* word, Scenario& sc, BoardO* last_object,
               Beast* last_beast);

}  // namespace run_state
