// The organs bound to a single neuron, as the beast file and the design compiler name them.
#pragma once

#include "beast/beast.h"

/// One organ bound to a single neuron: its keyword in beast files, the label that binds a
/// neuron group to it in a design (letter case ignored), and the output mark both give the
/// neuron (-1 leaves the mark alone).
struct ScalarOrgan {
    const char* file_word;
    const char* design_tag;
    Neuron* Beast::*ref;
    int is_out;
};

inline constexpr ScalarOrgan scalar_organs[] = {
    {"left_motor", "$Wheel Left", &Beast::left_motor, 1},
    {"right_motor", "$Wheel Right", &Beast::right_motor, 1},
    {"jaws", "$Jaws", &Beast::jaws, 1},
    {"taste", "$Taste", &Beast::taste, 0},
    {"jaws_tired", "$Jaws Tired", &Beast::jaws_tired, -1},
    {"pain", "$Pain", &Beast::pain, -1},
    {"hunger", "$Hunger", &Beast::hunger, -1},
    {"left_wind", "$Wind Left", &Beast::left_wind, -1},
    {"right_wind", "$Wind Right", &Beast::right_wind, -1},
};
