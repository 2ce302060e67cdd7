// The sample scenes of the distribution do what their help pages say: each is run for a fixed
// number of ticks with the program's own step, and compared with the same scene in which the
// organ that makes the difference has been taken away.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "beast/beast.h"
#include "boardo/vector.h"
#include "samples_support.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "support/test_support.h"

namespace {

using samples::load;
using samples::run;

/// The n-th beast in list order (the scene files are written so that this is their order).
Beast* beast_at(Scenario& sc, int n) {
    Beast* b = sc.beasts;
    for (int i = 0; b && i < n; ++i) b = static_cast<Beast*>(b->next);
    return b;
}

float distance(const BoardO& a, const BoardO& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// SEEKER.SCN: the seeker starts 16.5 units from the lamp, heading 24 degrees to one side of
// it. With its eyes it steers to the lamp and ends touching it (centres 3 units apart);
// blinded, the same beast drives straight past.
TEST(SampleScenes, SeekerReachesTheLamp) {
    const long ticks = 3000;
    auto with_eyes = load("SEEKER.SCN");
    auto blind = load("SEEKER.SCN");
    ASSERT_NE(with_eyes->boardos, nullptr);
    Beast* seeker = beast_at(*with_eyes, 0);
    Beast* blinded = beast_at(*blind, 0);
    ASSERT_NE(seeker, nullptr);
    ASSERT_GT(seeker->num_optical, 0);
    for (int k = 0; k < blinded->num_optical; ++k) blinded->optical[k].np = nullptr;

    const BoardO& lamp = *with_eyes->boardos;
    const float start = distance(*seeker, lamp);
    const float start_x = blinded->x, start_y = blinded->y;
    run(*with_eyes, ticks);
    run(*blind, ticks);
    const float seen = distance(*seeker, lamp);
    const float unseen = distance(*blinded, *blind->boardos);
    std::printf("seeker: start %.2f, with eyes %.2f, blind %.2f\n", start, seen, unseen);
    // Within a body length of touching the lamp (radius 2 + 1).
    EXPECT_LT(seen, 5.0f);
    EXPECT_LT(seen, start / 4);
    // The blind beast also moved (so the difference is steering, not speed) but missed.
    EXPECT_GT(std::hypot(blinded->x - start_x, blinded->y - start_y), 20.0f);
    EXPECT_GT(unseen, 2 * seen);
}

}  // namespace
