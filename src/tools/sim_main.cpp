// vorlan-sim: runs a scenario file headless and reports on it (see --help).
#include <cstdio>

#include "tools/sim_cli.h"

int main(int argc, char** argv) {
    return sim::run(argc, argv, stdout, stderr);
}
