// The scene part of a run's frame: drawing the frame of a tick ends the tick as a run's undrawn
// tick ends (the wind turn), a frame without a tick changes nothing, the sight rays are laid
// over the scene only when asked for, and the count of living beasts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "samples_support.h"
#include "scena/scene_frame.h"

namespace {

using Page = std::vector<std::uint8_t>;

Page page(int p) {
    const std::uint8_t* px = gfx::page_data(p);
    return Page(px, px + SCREEN_W * SCREEN_H);
}

/// The state after each tick: the state hash and the random source.
struct After {
    std::uint64_t hash;
    std::uint32_t random;
    double wind;
    bool operator==(const After&) const = default;
};

/// `ticks` ticks of ECOLOGY, each ended by `end_tick`.
std::vector<After> run_ecology(long ticks, const std::function<void(Scenario&, Canvas&)>& end) {
    auto sc = samples::load("ECOLOGY.SCN");
    set_random_state(1);
    Canvas can = sim::run_canvas();
    std::vector<After> seen;
    for (long t = 0; t < ticks; ++t) {
        sim::tick(*sc, can);
        end(*sc, can);
        seen.push_back(After{sim::state_hash(*sc), random_state(), sc->wind_dir});
    }
    return seen;
}

TEST(SceneFrame, TheFrameOfATickEndsItAsAnUndrawnTickEnds) {
    constexpr long kTicks = 400;
    int page_drawn = 0;
    const std::vector<After> drawn = run_ecology(kTicks, [&](Scenario& sc, Canvas& can) {
        draw_scene_frame(sc, can, page_drawn);
        page_drawn = 1 - page_drawn;
    });
    const std::vector<After> undrawn =
        run_ecology(kTicks, [](Scenario& sc, Canvas&) { sc.turn_wind_for_frame(); });
    const std::vector<After> bare = run_ecology(kTicks, [](Scenario&, Canvas&) {});
    ASSERT_EQ(drawn.size(), undrawn.size());
    for (long t = 0; t < kTicks; ++t) ASSERT_EQ(drawn[t], undrawn[t]) << "tick " << t + 1;

    // The wind turned in the stretch, and the turn is what the frame added to the bare ticks.
    std::set<double> winds;
    for (const After& a : undrawn) winds.insert(a.wind);
    EXPECT_GT(winds.size(), 1u);
    EXPECT_NE(bare.back(), undrawn.back());
}

TEST(SceneFrame, AFrameWithoutATickChangesNothingAndShowsTheSamePicture) {
    auto sc = samples::load("ECOLOGY.SCN");
    samples::run(*sc, 120);
    Canvas can = sim::run_canvas();
    const std::uint64_t hash = sim::state_hash(*sc);
    const std::uint32_t random = random_state();
    for (int i = 0; i < 300; ++i) draw_scene_frame(*sc, can, 0, {.ticked = false});
    EXPECT_EQ(sim::state_hash(*sc), hash);
    EXPECT_EQ(random_state(), random);
    draw_scene_frame(*sc, can, 1);
    EXPECT_EQ(page(0), page(1));
}

TEST(SceneFrame, SightRaysAreLaidOverTheSceneOnlyWhenAskedFor) {
    auto sc = samples::load("SEEKER.SCN");
    ASSERT_EQ(sc->dispflags.show_sight, 1);
    samples::run(*sc, 30);
    ASSERT_FALSE(sc->sight_rays().empty());
    std::set<int> ray_colors;
    for (const SightRay& r : sc->sight_rays()) ray_colors.insert(r.color);
    Canvas can = sim::run_canvas();

    draw_scene_frame(*sc, can, 0, {.ticked = false});
    const Page plain = page(0);
    draw_scene_frame(*sc, can, 1, {.ticked = false, .sight_rays = true});
    const Page with = page(1);
    long differ = 0;
    for (std::size_t i = 0; i < with.size(); ++i) {
        if (with[i] == plain[i]) continue;
        ++differ;
        ASSERT_EQ(ray_colors.count(with[i]), 1u) << "pixel " << i;
    }
    EXPECT_GT(differ, 50);

    // Exactly the scene with the kept rays drawn over it.
    setactivepage(0);
    sc->draw_sight_rays(can);
    EXPECT_EQ(page(0), with);
}

TEST(SceneFrame, CountAliveCountsTheBeastsWithHealthAboveZero) {
    struct Case {
        std::vector<float> health;
        int alive;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, 3},
        {{0.0f, 1.0f, 0.5f}, 2},
        {{-0.25f, 0.0f, 1.0e-30f}, 1},
        {{0.0f, 0.0f, 0.0f}, 0},
    };
    auto sc = samples::load("ECOLOGY.SCN");
    std::vector<Beast*> beasts = samples::beasts_of(*sc);
    ASSERT_GE(beasts.size(), 3u);
    for (Beast* b : beasts) b->dammage = 0.0f;
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.health.size(); ++i) beasts[i]->dammage = c.health[i];
        EXPECT_EQ(count_alive(*sc), c.alive) << c.health[0] << " " << c.health[1];
    }
    Scenario empty;
    EXPECT_EQ(count_alive(empty), 0);
}

}  // namespace
