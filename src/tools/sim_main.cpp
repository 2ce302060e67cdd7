// vorlan-sim: runs a scenario file headless and reports on it (see --help).
#include <cstdio>

#include "scena/sim.h"

int main(int argc, char** argv) {
    return sim::run(argc, argv, stdout, stderr);
}
