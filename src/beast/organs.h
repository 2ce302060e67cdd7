// The beast's organs as one table: for each organ the words that name it in beast files and in
// the "run_" lines of a saved run, the label that binds a neuron group to it in a design, and
// the members that hold it. The file reader and writer, the design compiler, the running-state
// lines, the release and the exchange of two beasts all walk these tables, so an organ is
// added by its members (beast.h), its row here and what it does in a tick.
//
// Eyes, whiskers and probes have shapes of their own and are handled by name.
#pragma once

#include <cstddef>

#include "beast/beast.h"

/// Where the beast file writes a single-neuron organ's line: right after the brain's neurons,
/// after the "bumper_length" line, or after the jaw fatigue.
enum class WrittenAfter { Neurons, BumperLength, JawFatigue };

/// One organ bound to a single neuron: its keyword in beast files, the label that binds a
/// neuron group to it in a design (letter case ignored), the output mark both give the
/// neuron (-1 leaves the mark alone), and where the file writes it.
struct ScalarOrgan {
    const char* file_word;
    const char* design_tag;
    Neuron* Beast::*ref;
    int is_out;
    WrittenAfter written_after;
};

/// Within each place the file writes them, the lines keep this order.
inline constexpr ScalarOrgan scalar_organs[] = {
    {"left_motor", "$Wheel Left", &Beast::left_motor, 1, WrittenAfter::Neurons},
    {"right_motor", "$Wheel Right", &Beast::right_motor, 1, WrittenAfter::Neurons},
    {"jaws", "$Jaws", &Beast::jaws, 1, WrittenAfter::BumperLength},
    {"taste", "$Taste", &Beast::taste, 0, WrittenAfter::BumperLength},
    {"jaws_tired", "$Jaws Tired", &Beast::jaws_tired, -1, WrittenAfter::BumperLength},
    {"pain", "$Pain", &Beast::pain, -1, WrittenAfter::JawFatigue},
    {"hunger", "$Hunger", &Beast::hunger, -1, WrittenAfter::JawFatigue},
    {"left_wind", "$Wind Left", &Beast::left_wind, -1, WrittenAfter::JawFatigue},
    {"right_wind", "$Wind Right", &Beast::right_wind, -1, WrittenAfter::JawFatigue},
};

/// One organ whose entries pair a neuron with a target value, one entry per neuron group whose
/// label begins with `design_tag` (letter case ignored, the target value following the tag).
///
/// `check_length` is how much of the tag the compiler's first look at a "$" label compares
/// (a label that begins with so much of some tag is known; "$Nosy" passes, then binds
/// nothing). An output organ's neuron is marked as an output by the compiler and by the
/// file reader: neuron lines carry no mark, so without it a gland or a voice read back would
/// be a firing neuron that empties its charge on firing instead of an output whose charge is
/// its level. The compiler marks an input organ's neuron as no output; the reader leaves it.
struct TargetOrgan {
    const char* count_word;  ///< the beast file's count line: "num_nose N"
    const char* entry_word;  ///< the beast file's entry line: "nose INDEX TARGET"
    const char* state_word;  ///< a saved run's exact target: "run_nose_target K V"
    const char* design_tag;
    std::size_t check_length;
    bool is_output;
    short Beast::*num;
    std::unique_ptr<Neuron*[]> Beast::*refs;
    std::unique_ptr<float[]> Beast::*targets;
};

/// In the order the file writes them and the compiler binds them.
inline constexpr TargetOrgan target_organs[] = {
    {"num_nose", "nose", "run_nose_target", "$Nose", 4, false, &Beast::num_nose, &Beast::nose,
     &Beast::nose_targets},
    {"num_smell", "smell", "run_smell_target", "$Smell", 4, true, &Beast::num_smell, &Beast::smell,
     &Beast::smell_targets},
    {"num_left_ears", "left_ear", "run_left_ear_target", "$Ear Left", 9, false,
     &Beast::num_left_ears, &Beast::left_ears, &Beast::left_ear_targets},
    {"num_right_ears", "right_ear", "run_right_ear_target", "$Ear Right", 9, false,
     &Beast::num_right_ears, &Beast::right_ears, &Beast::right_ear_targets},
    {"num_voice", "voice", "run_voice_target", "$Voice", 4, true, &Beast::num_voice, &Beast::voice,
     &Beast::voice_targets},
};

/// The rows of `target_organs`, for the compiler steps named after one organ.
enum TargetOrganRow { NOSE_ORGAN, SMELL_ORGAN, LEFT_EAR_ORGAN, RIGHT_EAR_ORGAN, VOICE_ORGAN };
static_assert(sizeof target_organs / sizeof target_organs[0] == VOICE_ORGAN + 1);

/// The organs whose groups lay out one sense per neuron, as the compiler's first look at a
/// "$" label compares their tags (see `TargetOrgan::check_length`).
struct GroupOrganTag {
    const char* design_tag;
    std::size_t check_length;
};

inline constexpr GroupOrganTag whisker_tag = {"$Whisker", 7};
inline constexpr GroupOrganTag eye_tag = {"$Eye", 4};
