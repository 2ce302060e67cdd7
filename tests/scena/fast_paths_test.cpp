// The sight cache and the smell grid give exactly what the plain list walks give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "bench_scene.h"
#include "scena/sim.h"
#include "scena_test_util.h"
#include "support/lane_widths.h"
#include "support/test_support.h"

namespace {

using vtest::Gen;
using vtest::same_bits;

/// A board object that sees differently from BoardO::solve: it must be asked itself.
class Mirror : public BoardO {
  public:
    int solve(const Vector& v, float* dist, float* red, float* green, float* blue) override {
        const float dx = x - v.x, dy = y - v.y;
        *dist = std::sqrt(dx * dx + dy * dy);
        *red = *green = *blue = 0.25f;
        return dx * v.dx + dy * v.dy > 0.0f ? 1 : 0;
    }
};

/// Drawings of 0 to 6 points (no bounding circle below 4), in mixed colours.
void random_drawing(Gen& gen, BoardGlyph& g) {
    const int n = gen.below(7);
    for (int i = 0; i < n; ++i)
        g.add_point(gen.range(-3, 3), gen.range(-3, 3), i == 0 ? 15 : gen.below(19) - 2);
}

/// A crowded scene: objects with and without circles, some not collidable, one that sees in
/// its own way, and beasts, some on top of each other.
void crowded_scene(Scenario& sc, Gen& gen, float offset = 0.0f) {
    for (int i = 0; i < 25; ++i) {
        BoardO* bo = stest::add_boardo(sc, offset + gen.range(0, 60), offset + gen.range(0, 60),
                                       gen.range(0, 3));
        random_drawing(gen, bo->glyph);
        bo->heading = gen.range(-4, 4);
        bo->can_collide = gen.below(5) != 0;
        bo->default_color = gen.below(16);
    }
    auto* m = new Mirror;
    m->x = offset + 30;
    m->y = offset + 30;
    m->next = sc.boardos;
    sc.boardos = m;
    for (int i = 0; i < 20; ++i) {
        Beast* b = stest::add_beast(sc, offset + gen.range(0, 60), offset + gen.range(0, 60), 0,
                                    gen.range(0.5f, 2));
        if (i % 5 == 4) {
            b->x = sc.beasts->next->x;  // same place as another beast
            b->y = sc.beasts->next->y;
        }
        random_drawing(gen, b->glyph);
        b->heading = gen.range(-4, 4);
        b->can_collide = gen.below(6) != 0;
    }
}

/// Every looker's rays, cache against the plain walk.
void expect_same_sight(Scenario& sc, SightCache& cache, Gen& gen, int rays_each) {
    auto check = [&](BoardO* bop) {
        for (int k = 0; k < rays_each; ++k) {
            const double a = gen.range(-7, 7);
            Vector ray;
            ray.x = bop->x;
            ray.y = bop->y;
            ray.dx = static_cast<float>(std::cos(a));
            ray.dy = static_cast<float>(std::sin(a));
            float d1 = 1000000.0f, r1 = 0, g1 = 0, b1 = 0;
            float d2 = 1000000.0f, r2 = 0, g2 = 0, b2 = 0;
            sc.look_all(bop, ray, d1, r1, g1, b1);
            cache.look(bop, ray, d2, r2, g2, b2);
            ASSERT_TRUE(same_bits(d1, d2)) << d1 << " vs " << d2;
            ASSERT_TRUE(same_bits(r1, r2) && same_bits(g1, g2) && same_bits(b1, b2));
        }
    };
    for (BoardO* o = sc.boardos; o != nullptr; o = o->next) check(o);
    for (BoardO* b = sc.beasts; b != nullptr; b = b->next) check(b);
}

/// The two roads a ray can take through a cache: every bounding circle, or the grid.
constexpr SightCache::Grid kRoads[] = {SightCache::Grid::never, SightCache::Grid::always};

const char* road_name(SightCache::Grid g) {
    return g == SightCache::Grid::always ? "grid" : "circles";
}

TEST(SightCache, MatchesTheListWalkInCrowdedScenes) {
    // Near the origin and far from it, where the circle test's terms nearly cancel, under
    // each lane width and on both roads.
    vtest::with_each_lane_width([] {
        for (const auto& [offset, road] :
             {std::pair{0.0f, kRoads[0]}, std::pair{8000.0f, kRoads[0]},
              std::pair{-30000.0f, kRoads[0]}, std::pair{0.0f, kRoads[1]},
              std::pair{8000.0f, kRoads[1]}, std::pair{-30000.0f, kRoads[1]}}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", " << road_name(road));
            Gen gen(7);
            for (int round = 0; round < 20; ++round) {
                Scenario sc;
                crowded_scene(sc, gen, offset);
                SightCache cache;
                cache.use_grid(road);
                cache.begin(sc.boardos, sc.beasts);
                EXPECT_TRUE(cache.active());
                EXPECT_EQ(cache.grid_active(), road == SightCache::Grid::always);
                expect_same_sight(sc, cache, gen, 30);
                cache.end();
                EXPECT_FALSE(cache.active());
            }
        }
    });
}

/// From every object, rays aimed near every other object's centre, and as many random ones:
/// the cache against the plain walk. Returns how many of the rays hit something.
int expect_same_aimed_sight(Scenario& sc, SightCache& cache, Gen& gen) {
    std::vector<BoardO*> all;
    for (BoardO* o = sc.boardos; o != nullptr; o = o->next) all.push_back(o);
    for (BoardO* b = sc.beasts; b != nullptr; b = b->next) all.push_back(b);
    int hits = 0;
    for (BoardO* from : all) {
        for (BoardO* to : all) {
            for (int k = 0; k < 2; ++k) {
                // Aimed within half a unit of the centre, or anywhere.
                const double dx = to->x - from->x, dy = to->y - from->y;
                const double a = k == 0 ? std::atan2(dy, dx) +
                                              gen.range(-0.5f, 0.5f) / (std::hypot(dx, dy) + 1.0)
                                        : gen.range(-4, 4);
                Vector ray;
                ray.x = from->x;
                ray.y = from->y;
                ray.dx = static_cast<float>(std::cos(a));
                ray.dy = static_cast<float>(std::sin(a));
                float d1 = 1000000.0f, r1 = 0, g1 = 0, b1 = 0;
                float d2 = 1000000.0f, r2 = 0, g2 = 0, b2 = 0;
                sc.look_all(from, ray, d1, r1, g1, b1);
                cache.look(from, ray, d2, r2, g2, b2);
                if (!same_bits(d1, d2) || !same_bits(r1, r2) || !same_bits(g1, g2) ||
                    !same_bits(b1, b2)) {
                    ADD_FAILURE() << "from " << from->x << "," << from->y << " at " << a << ": "
                                  << d1 << " vs " << d2;
                    return hits;
                }
                hits += d1 < 1000000.0f ? 1 : 0;
            }
        }
    }
    return hits;
}

TEST(SightGrid, GivesTheListWalksHitInScenesThatStrainIt) {
    struct Case {
        const char* name;
        void (*make)(Scenario&, Gen&);
    };
    const Case cases[] = {
        // Drawings reaching far beyond their small circles: a hit lies cells away from the
        // object's centre.
        {"drawings_wider_than_their_circles",
         [](Scenario& sc, Gen& gen) {
             for (int i = 0; i < 40; ++i) {
                 BoardO* bo = stest::add_boardo(sc, 10.0f * i, gen.range(-3, 3), 0.25f);
                 stest::square_drawing(bo->glyph, 6.0f, 1 + i % 14);
                 bo->heading = gen.range(-3, 3);
             }
         }},
        // Pairs of equal drawings at one place: the earlier in the lists takes the tie.
        {"ties_at_one_place",
         [](Scenario& sc, Gen& gen) {
             for (int i = 0; i < 30; ++i) {
                 const float x = gen.range(0, 80), y = gen.range(0, 80);
                 for (int c : {2, 4})
                     stest::square_drawing(stest::add_boardo(sc, x, y)->glyph, 1, c);
             }
             for (int i = 0; i < 10; ++i) {
                 Beast* b = stest::add_beast(sc, gen.range(0, 80), gen.range(0, 80));
                 stest::square_drawing(b->glyph, 0.7f, 9 + i % 6);
             }
         }},
        // A drawing over the whole scene (more cells than the grid files an object in), a
        // long wall, and small bodies inside.
        {"huge_drawing_and_a_wall",
         [](Scenario& sc, Gen& gen) {
             stest::square_drawing(stest::add_boardo(sc, 50, 50, 60)->glyph, 70, 3);
             BoardO* wall = stest::add_boardo(sc, 0, 0, 1);
             wall->glyph.add_point(-10, 30, 5);
             wall->glyph.add_point(110, 30, 5);
             for (int i = 0; i < 30; ++i) {
                 Beast* b = stest::add_beast(sc, gen.range(0, 100), gen.range(0, 100));
                 stest::square_drawing(b->glyph, gen.range(0.3f, 2), 9 + i % 6);
             }
         }},
        // Long empty stretches between far apart objects, and a looker far off the grid
        // that nothing can see (its rays take the circles instead).
        {"sparse_with_a_looker_off_the_grid",
         [](Scenario& sc, Gen& gen) {
             for (int i = 0; i < 25; ++i) {
                 BoardO* bo = stest::add_boardo(sc, gen.range(0, 5000), gen.range(0, 5000), 2);
                 stest::square_drawing(bo->glyph, 1.5f, 1 + i % 14);
             }
             Beast* far = stest::add_beast(sc, -20000, 9000);
             stest::square_drawing(far->glyph, 1, 12);
             far->can_collide = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vtest::with_each_lane_width([&] {
            Gen gen(21);
            Scenario sc;
            c.make(sc, gen);
            SightCache cache;
            cache.use_grid(SightCache::Grid::always);
            cache.begin(sc.boardos, sc.beasts);
            ASSERT_TRUE(cache.grid_active());
            EXPECT_GT(expect_same_aimed_sight(sc, cache, gen), 50);
            cache.end();
        });
        if (HasFailure()) return;
    }
}

TEST(SightGrid, IsWalkedFromItsSizeOnAndNeverWhenSwitchedOff) {
    struct Case {
        int beasts;
        SightCache::Grid use;
        bool walked;
    };
    const int many = static_cast<int>(SightCache::grid_min_entries);
    for (const Case c :
         {Case{many / 2, SightCache::Grid::automatic, false},
          Case{many, SightCache::Grid::automatic, true}, Case{many, SightCache::Grid::never, false},
          Case{4, SightCache::Grid::always, true}}) {
        Scenario sc;
        bench_scene::Layout layout;
        layout.beasts = c.beasts;
        layout.objects = 0;
        layout.neurons = 20;
        layout.links = 1;
        bench_scene::fill(sc, layout);
        SightCache cache;
        cache.use_grid(c.use);
        cache.begin(sc.boardos, sc.beasts);
        EXPECT_EQ(cache.grid_active(), c.walked) << c.beasts << " beasts";
        cache.end();
        EXPECT_FALSE(cache.grid_active());
    }
}

TEST(SightCache, EyesSeeFarFromTheOrigin) {
    // A ring of square bodies around a looker, and rays aimed at each body within half its
    // radius of its centre: the plain walk and the cache both see every one, at any place on
    // the board and under each lane width.
    vtest::with_each_lane_width([] {
        const float places[][2] = {{50, 50}, {4000, 4000}, {7546.4f, 6482.4f}, {8000, 8000}};
        for (const auto& at : places) {
            SCOPED_TRACE(testing::Message() << "looker at " << at[0] << "," << at[1]);
            Scenario sc;
            for (int i = 0; i < 9; ++i) {
                const double a = i * 0.7, r = 15.0 + i * 2.0;
                BoardO* bo = stest::add_boardo(sc, static_cast<float>(at[0] + r * std::cos(a)),
                                               static_cast<float>(at[1] + r * std::sin(a)), 1.5f);
                stest::square_drawing(bo->glyph, 1.0f, 1 + i);
            }
            Beast* looker = stest::add_beast(sc, at[0], at[1]);
            SightCache cache;
            cache.begin(sc.boardos, sc.beasts);
            for (BoardO* bo = sc.boardos; bo != nullptr; bo = bo->next) {
                for (int k = -5; k <= 5; ++k) {
                    const double dx = bo->x - looker->x, dy = bo->y - looker->y;
                    const double off = 0.05 * k / std::sqrt(dx * dx + dy * dy);
                    const double a = std::atan2(dy, dx) + off;  // within 0.5 of the centre
                    Vector ray;
                    ray.x = looker->x;
                    ray.y = looker->y;
                    ray.dx = static_cast<float>(std::cos(a));
                    ray.dy = static_cast<float>(std::sin(a));
                    float d1 = 1000000.0f, r1 = 0, g1 = 0, b1 = 0;
                    float d2 = 1000000.0f, r2 = 0, g2 = 0, b2 = 0;
                    sc.look_all(looker, ray, d1, r1, g1, b1);
                    cache.look(looker, ray, d2, r2, g2, b2);
                    ASSERT_LT(d1, 1000000.0f) << "ray " << k << " to the body at " << bo->x;
                    ASSERT_TRUE(same_bits(d1, d2)) << d1 << " vs " << d2;
                    ASSERT_TRUE(same_bits(r1, r2) && same_bits(g1, g2) && same_bits(b1, b2));
                }
            }
        }
    });
}

TEST(SightCache, FollowsObjectsThatMoveBetweenLookersAndEditsBetweenPasses) {
    for (const SightCache::Grid road : kRoads) {
        SCOPED_TRACE(road_name(road));
        Gen gen(11);
        Scenario sc;
        crowded_scene(sc, gen);
        SightCache cache;
        cache.use_grid(road);
        cache.begin(sc.boardos, sc.beasts);
        for (int step = 0; step < 10; ++step) {
            // Moves, turns and a changed size, as acting beasts cause, then every looker's rays.
            for (BoardO* b = sc.beasts; b != nullptr; b = b->next) {
                b->x += gen.range(-2, 2);
                b->heading += gen.range(-1, 1);
            }
            sc.boardos->next->radi *= 1.5f;
            sc.boardos->next->can_collide ^= 1;
            // One beast crosses many cells in one go, and for a while stands far off the grid.
            sc.beasts->x = step % 3 == 2 ? 5000.0f : gen.range(0, 60);
            expect_same_sight(sc, cache, gen, 5);
        }
        cache.end();
        // Between passes a drawing is edited in place and an object added: the next pass sees it.
        BoardGlyph& g = sc.beasts->glyph;
        if (g.num_points > 0) g.points[0] += 1.0f;
        sc.beasts->glyph.add_point(5, 5, 15);
        stest::add_boardo(sc, 20, 20, 2)->glyph.add_point(0, 0, 15);
        cache.begin(sc.boardos, sc.beasts);
        expect_same_sight(sc, cache, gen, 30);
    }
}

TEST(SightGrid, KeptFromPassToPassFollowsMovesCrowdsAndTradedRoles) {
    // The grid of one pass stays for the next where it still fits, and only what moved is
    // filed again; two caches trade roles from pass to pass as the act does. Between passes
    // beasts take small steps, pile up on one spot (more than a cell's slots), leave the grid
    // and come back, and once the whole crowd moves far (a grid laid anew).
    Gen gen(5);
    Scenario sc;
    crowded_scene(sc, gen);
    SightCache caches[2];
    for (SightCache& c : caches) c.use_grid(SightCache::Grid::always);
    int hits = 0;
    for (int pass = 0; pass < 12; ++pass) {
        int k = 0;
        for (BoardO* b = sc.beasts; b != nullptr; b = b->next, ++k) {
            if (k < 8 && pass % 4 == 1) {
                b->x = 31.0f + 0.01f * k;  // a pile
                b->y = 29.0f;
            } else if (k == 9) {
                b->x = pass % 3 == 0 ? -3000.0f : gen.range(0, 60);  // off the grid and back
            } else {
                b->x += gen.range(-1.5f, 1.5f);
                b->y += gen.range(-1.5f, 1.5f);
                b->heading += gen.range(-0.5f, 0.5f);
            }
            if (pass == 8) b->x += 400.0f;
        }
        SightCache& cache = caches[pass % 2];
        cache.begin(sc.boardos, sc.beasts);
        ASSERT_TRUE(cache.grid_active());
        hits += expect_same_aimed_sight(sc, cache, gen);
        cache.end();
        if (HasFailure()) return;
    }
    EXPECT_GT(hits, 1000);
}

TEST(SightCache, ObjectsGoneBetweenPassesAreNotSeen) {
    // Lists that shrink by one or two between passes, within and across a block of four
    // entries; rays aim at where the last entries (the tail of the beast list) stood.
    for (int gone : {1, 2, 5}) {
        Scenario sc;
        BoardO* wall = stest::add_boardo(sc, 0, 0, 1);
        stest::square_drawing(wall->glyph, 0.5f, 15);
        for (int i = 0; i < 10; ++i) {
            Beast* b = stest::add_beast(sc, 10.0f + 3.0f * i, 10.0f);
            stest::square_drawing(b->glyph, 0.5f, 12);
        }
        Beast* looker = stest::add_beast(sc, 20, 0);
        SightCache cache;
        cache.begin(sc.boardos, sc.beasts);
        cache.end();
        // Drop the last `gone` beasts of the list (the first ones added).
        for (int k = 0; k < gone; ++k) {
            BoardO* last = sc.beasts;
            while (last->next != nullptr) last = last->next;
            sc.remove(last);
        }
        cache.begin(sc.boardos, sc.beasts);
        for (int i = 0; i < 10; ++i) {
            Vector ray;
            ray.x = looker->x;
            ray.y = looker->y;
            const double a = std::atan2(10.0 - looker->y, 10.0 + 3.0 * i - looker->x);
            ray.dx = static_cast<float>(std::cos(a));
            ray.dy = static_cast<float>(std::sin(a));
            float d1 = 1000000.0f, r1 = 0, g1 = 0, b1 = 0;
            float d2 = 1000000.0f, r2 = 0, g2 = 0, b2 = 0;
            sc.look_all(looker, ray, d1, r1, g1, b1);
            cache.look(looker, ray, d2, r2, g2, b2);
            EXPECT_EQ(i < gone, d1 == 1000000.0f) << "beast " << i;  // the ray meets a beast
            ASSERT_TRUE(same_bits(d1, d2))
                << gone << " gone, ray " << i << ": " << d1 << " vs " << d2;
            ASSERT_TRUE(same_bits(r1, r2) && same_bits(g1, g2) && same_bits(b1, b2));
        }
    }
}

/// A beast that, while it acts, casts rays through its scene `sc` (which uses the sight cache
/// during an act pass) and compares each with the plain list walk.
class CheckingBeast : public Beast {
  public:
    CheckingBeast(Scenario& sc, Gen& gen, int& seen) : sc_(sc), gen_(gen), seen_(seen) {}
    void act(World* world, Canvas& can) override {
        ASSERT_EQ(world, &sc_);
        Beast::act(world, can);
        for (int k = 0; k < 6; ++k) {
            const double a = gen_.range(-7, 7);
            Vector ray;
            ray.x = x;
            ray.y = y;
            ray.dx = static_cast<float>(std::cos(a));
            ray.dy = static_cast<float>(std::sin(a));
            float d = 1000000.0f, r = 0, g = 0, b = 0;
            sc_.look_all(this, ray, d, r, g, b);
            const float plain[4] = {static_cast<float>((r + g + b) / 3.0), r, g, b};
            for (int band = 0; band < 4; ++band) {
                const float cached = sc_.solve_brightness(this, a, band, can);
                ASSERT_TRUE(same_bits(cached, plain[band])) << "band " << band;
            }
            if (d < 1000000.0f) ++seen_;
        }
    }

  private:
    Scenario& sc_;
    Gen& gen_;
    int& seen_;
};

TEST(SightCache, SeesBeastsThatMovedEarlierInTheSameActPass) {
    // Plain beasts without eyes drive and turn on their wheels; between them, beasts that
    // look: whatever moved before a looker acts must be seen where it now is.
    Gen gen(17);
    Scenario sc;
    sc.xmax = sc.ymax = 60;
    for (int i = 0; i < 6; ++i) {
        BoardO* bo = stest::add_boardo(sc, gen.range(5, 55), gen.range(5, 55), 2);
        stest::square_drawing(bo->glyph, 0.8f, 1 + i);
    }
    int seen = 0;
    for (int i = 0; i < 24; ++i) {
        Beast* b;
        if (i % 3 == 0) {
            b = new CheckingBeast(sc, gen, seen);
        } else {
            b = new Beast;
            b->brain = std::make_unique<Neuron[]>(2);
            b->ncount = 2;
            b->left_motor = &b->brain[0];
            b->right_motor = &b->brain[1];
            b->brain[0].charge = gen.range(0.5f, 1);  // forward and turning
            b->brain[1].charge = gen.range(-0.2f, 1);
        }
        b->x = gen.range(5, 55);
        b->y = gen.range(5, 55);
        b->heading = gen.range(-3, 3);
        b->default_color = 9 + i % 6;
        stest::square_drawing(b->glyph, 0.7f, -2);
        b->next = sc.beasts;
        sc.beasts = b;
    }
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 80; ++t) {
        // Half the ticks with the grid walked for every ray.
        sc.set_grids(t % 2 == 0 ? Scenario::Grids::always : Scenario::Grids::never);
        sc.act(can);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(seen, 200);  // the rays met things, so the comparison covered hits
}

TEST(SightCache, ABeastThatMovedIsSeenFromWhereAnotherLookerLookedBefore) {
    // Two lookers on one spot, and between their turns a third beast moves into the second
    // one's view: the terms kept for rays from that spot must follow the move.
    Scenario sc;
    sc.xmax = sc.ymax = 100;
    Beast* second = stest::add_beast(sc, 50, 50);
    Beast* mover = stest::add_beast(sc, 50, 90);
    Beast* first = stest::add_beast(sc, 50, 50);  // list order: first, mover, second
    for (Beast* b : {first, mover, second}) stest::square_drawing(b->glyph, 0.7f, 4);
    const Vector east{50.0f, 50.0f, 1.0f, 0.0f};
    vtest::with_each_lane_width([&] {
        mover->x = 50.0f;
        mover->y = 90.0f;
        SightCache cache;
        cache.begin(sc.boardos, sc.beasts);
        float d = 1000000.0f, r = 0, g = 0, b = 0;
        cache.acting(0);
        cache.look(first, east, d, r, g, b);
        EXPECT_EQ(d, 1000000.0f);  // nothing to the east yet
        cache.acted(0);
        cache.acting(1);
        mover->x = 60.0f;  // now straight east of the spot
        mover->y = 50.0f;
        cache.acted(1);
        cache.acting(2);
        float d1 = 1000000.0f, r1 = 0, g1 = 0, b1 = 0;
        float d2 = 1000000.0f, r2 = 0, g2 = 0, b2 = 0;
        cache.look(second, east, d2, r2, g2, b2);
        sc.look_all(second, east, d1, r1, g1, b1);
        EXPECT_LT(d1, 1000000.0f);
        EXPECT_TRUE(same_bits(d1, d2)) << d1 << " vs " << d2;
        EXPECT_TRUE(same_bits(r1, r2) && same_bits(g1, g2) && same_bits(b1, b2));
        cache.end();
    });
}

TEST(SightCache, SolveBrightnessDuringActMatchesAPlainScene) {
    // The generated scene run with the cache (through act) and a copy whose rays are checked
    // outside any act pass, where solve_brightness walks the lists.
    bench_scene::Layout layout;
    layout.beasts = 9;
    layout.objects = 8;
    layout.neurons = 30;
    layout.links = 5;
    Scenario sc;
    bench_scene::fill(sc, layout);
    Canvas can = sim::run_canvas();
    Gen gen(5);
    for (int t = 0; t < 30; ++t) {
        sc.set_grids(t % 2 == 0 ? Scenario::Grids::always : Scenario::Grids::never);
        sim::step(sc, can);
        SightCache cache;
        cache.use_grid(kRoads[t % 2]);
        cache.begin(sc.boardos, sc.beasts);
        expect_same_sight(sc, cache, gen, 4);
    }
}

// ---------------------------------------------------------------------------------------------
// Objects near a body

/// A scene for the near index: mostly small bodies on the board, a few large ones, walls,
/// bodies off the board, negative and zero radii, and positions or radii not finite.
void near_scene(Scenario& sc, Gen& gen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    sc.xmax = 100;
    sc.ymax = 80;
    for (int i = 0; i < 30; ++i) {
        const float r = i % 10 == 0 ? gen.range(10, 40) : gen.range(-1, 3);
        BoardO* bo = stest::add_boardo(sc, gen.range(-20, 120), gen.range(-20, 100), r);
        if (i % 7 == 3) {
            bo->glyph.add_point(-3, 0, 15);  // a wall
            bo->glyph.add_point(3, 0, 15);
        }
    }
    for (int i = 0; i < 40; ++i)
        stest::add_beast(sc, gen.range(0, 100), gen.range(0, 80), 0, gen.range(0.2f, 2.5f));
    sc.boardos->x = nan;
    sc.boardos->next->radi = inf;
    sc.beasts->next->y = -inf;
}

/// Every object the index leaves out for a body at (x, y) with radius r must be one that
/// surely_apart passes over, and the answer must be ascending without repeats.
void expect_sound_answer(const NearIndex& index, std::size_t count, float x, float y, float r,
                         float extra) {
    std::vector<std::uint32_t> out;
    if (!index.near(x, y, r, extra, out)) {
        EXPECT_TRUE(out.empty());
        return;
    }
    for (std::size_t k = 1; k < out.size(); ++k) ASSERT_LT(out[k - 1], out[k]);
    BoardO probe;
    probe.x = x;
    probe.y = y;
    probe.radi = r;
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (k < out.size() && out[k] == i) {
            ++k;
            continue;
        }
        ASSERT_TRUE(probe.surely_apart(index.object(i), extra))
            << "object " << i << " left out for " << x << "," << y << " r " << r;
    }
}

TEST(NearIndex, LeavesOutOnlyObjectsSurelyApartAndFollowsMoves) {
    Gen gen(21);
    for (int round = 0; round < 10; ++round) {
        Scenario sc;
        near_scene(sc, gen);
        NearIndex index;
        index.begin(sc.boardos, sc.beasts, sc.xmax, sc.ymax);
        ASSERT_TRUE(index.active());
        const std::size_t count = 70;
        ASSERT_EQ(index.boardo_count(), 30u);
        EXPECT_EQ(index.object(30), sc.beasts);  // beasts follow the board objects, in order
        for (int step = 0; step < 20; ++step) {
            // A few bodies move, some far, some across the board's edge; each is filed again.
            for (int m = 0; m < 5; ++m) {
                const std::uint32_t i = static_cast<std::uint32_t>(gen.below(70));
                BoardO* o = index.object(i);
                o->x += m == 0 ? gen.range(-60, 60) : gen.range(-2, 2);
                o->y += gen.range(-2, 2);
                index.moved(i);
            }
            for (int q = 0; q < 40; ++q) {
                const float extra = q % 4 == 0 ? gen.range(-1, 1) : gen.range(0, 2);
                expect_sound_answer(index, count, gen.range(-30, 130), gen.range(-30, 110),
                                    gen.range(-2, 3), extra);
            }
        }
        // Values that are not finite are not answered: the lists are walked instead.
        std::vector<std::uint32_t> out;
        EXPECT_FALSE(index.near(std::numeric_limits<float>::quiet_NaN(), 1, 1, 0, out));
        EXPECT_FALSE(index.near(1, 1, std::numeric_limits<float>::infinity(), 0, out));
        // A reach over the whole board, and far off it.
        expect_sound_answer(index, count, 50, 40, 1e6f, 0);
        expect_sound_answer(index, count, -1e7f, 3e8f, 1, 1);
        index.end();
        EXPECT_FALSE(index.active());
        EXPECT_FALSE(index.near(50, 40, 1, 0, out));
    }
}

TEST(NearIndex, ABoardWithoutSizeIsNotAnswered) {
    Scenario sc;
    stest::add_beast(sc, 5, 5);
    NearIndex index;
    index.begin(sc.boardos, sc.beasts, 0.0, 100.0);
    std::vector<std::uint32_t> out;
    EXPECT_FALSE(index.near(5, 5, 1, 0, out));
}

// ---------------------------------------------------------------------------------------------
// Smell

/// A field of smell particles: clusters, exact repeats, points on the board edge, values near
/// the nose targets, and particles that can never be smelled (not finite).
void smell_field(Scenario& sc, Gen& gen, int n) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i) {
        float x = gen.range(-5, 105), y = gen.range(-5, 105);
        if (i % 7 == 0) x = y = 50.0f;  // a pile on one spot
        if (i % 11 == 0) x = 0.0f;
        if (i == 13) x = nan;
        if (i == 17) y = inf;
        sc.add_smell(x, y, gen.range(0.0f, 0.3f));
    }
}

void expect_same_smell(Scenario& sc, double x, double y, double r, float targ) {
    const float fast = sc.compute_smell(x, y, r, targ);
    const float plain = sc.compute_smell_all(x, y, r, targ);
    ASSERT_TRUE(same_bits(fast, plain))
        << fast << " vs " << plain << " at " << x << "," << y << " r " << r;
}

TEST(SmellGrid, SumsMatchTheFullWalk) {
    Gen gen(3);
    Scenario sc;
    sc.xmax = 100;
    sc.ymax = 100;
    smell_field(sc, gen, 3000);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < 400; ++k) {
        const double x = gen.range(-10, 110), y = gen.range(-10, 110);
        const double r = k % 3 == 0 ? gen.range(0, 2) : gen.range(0, 12);
        expect_same_smell(sc, x, y, r, gen.range(0.0f, 0.3f));
    }
    // On the pile, with a radius reaching exactly to particles, a negative radius, none, and
    // query values that are not finite or cover the whole board.
    const double odd[][3] = {
        {50, 50, 1},   {50, 51, 1},   {50, 50, -3}, {50, 50, 0},   {nan, 50, 1},
        {50, 50, nan}, {50, 50, inf}, {0, 30, 1e6}, {1e300, 0, 5}, {-1e300, -1e300, 1e301}};
    for (const auto& q : odd) expect_same_smell(sc, q[0], q[1], q[2], 0.1f);
}

TEST(SmellGrid, FollowsParticlesAddedRemovedAndMoved) {
    Gen gen(9);
    Scenario sc;
    sc.xmax = 100;
    sc.ymax = 100;
    smell_field(sc, gen, 1500);
    auto probe = [&](int n) {
        for (int k = 0; k < n; ++k)
            expect_same_smell(sc, gen.range(0, 100), gen.range(0, 100), gen.range(0, 6), 0.1f);
    };
    for (int round = 0; round < 20; ++round) {
        probe(8);  // enough readings that the grid is built
        // Added while the grid stands, then read again: the newest count first.
        for (int i = 0; i < 30; ++i) sc.add_smell(gen.range(0, 100), gen.range(0, 100), 0.1f);
        sc.add_smell(1e9, 1e9, 0.1f);  // far beyond the board
        probe(8);
        if (round % 3 == 0 && sc.smells != nullptr)
            sc.remove_lf(sc.smells, sc.num_smells, sc.smells->next);
        probe(2);
        sc.do_wind(1);
        sc.move_smells();
    }
    sc.reset_smells();
    EXPECT_EQ(sc.compute_smell(50, 50, 100, 0.1f), 0.0f);
}

TEST(SmellGrid, FollowsAFieldDriftingForManyTicks) {
    // A strong steady wind carries the field across cell borders and off the board tick
    // after tick, while noses read at and near particles with small radii and new scent
    // comes in: the grid, kept from tick to tick, must give the full walk's sums.
    Gen gen(31);
    Scenario sc;
    sc.xmax = 100;
    sc.ymax = 100;
    smell_field(sc, gen, 2500);
    sc.smell_cos = 0.37;
    sc.smell_sin = -0.23;
    int read = 0;
    for (int tick = 0; tick < 150; ++tick) {
        for (int k = 0; k < 12; ++k) {
            double x = gen.range(0, 100), y = gen.range(0, 100);
            if (k % 2 == 0 && !sc.smell_store.nodes.empty()) {
                const LinkFloat& lf = sc.smell_store.nodes[static_cast<std::size_t>(
                    gen.below(static_cast<int>(sc.smell_store.nodes.size())))];
                x = lf.x + gen.range(-0.3f, 0.3f);
                y = lf.y + gen.range(-0.3f, 0.3f);
            }
            const double r = k % 3 == 0 ? gen.range(0, 0.5f) : gen.range(0, 4);
            expect_same_smell(sc, x, y, r, 0.1f);
            if (sc.compute_smell_all(x, y, r, 0.1f) > 0.0f) ++read;
        }
        for (int i = 0; i < 10; ++i) sc.add_smell(gen.range(0, 100), gen.range(0, 100), 0.1f);
        sc.move_smells();
        // The list through `next` is still the array, newest first.
        const std::vector<LinkFloat>& nodes = sc.smell_store.nodes;
        const LinkFloat* lf = sc.smells;
        for (std::size_t i = nodes.size(); i-- > 0; lf = lf->next) ASSERT_EQ(lf, &nodes[i]);
        ASSERT_EQ(lf, nullptr);
        ASSERT_EQ(sc.num_smells, static_cast<int>(nodes.size()));
    }
    EXPECT_GT(read, 500);  // the noses smelled something, so the sums were compared

    // A board that loses its size while the grid stands: particles no longer leave it, and
    // the grid must not take them for being on it.
    sc.xmax = std::numeric_limits<double>::quiet_NaN();
    for (int tick = 0; tick < 5; ++tick) {
        sc.move_smells();
        for (int k = 0; k < 6; ++k)
            expect_same_smell(sc, gen.range(-50, 150), gen.range(-50, 150), gen.range(0, 4), 0.1f);
    }
}

TEST(SmellGrid, ABoardWithoutSizeStillReads) {
    Gen gen(1);
    Scenario sc;
    sc.xmax = 0;
    sc.ymax = -5;
    smell_field(sc, gen, 200);
    for (int k = 0; k < 20; ++k)
        expect_same_smell(sc, gen.range(0, 100), gen.range(0, 100), 8, 0.1f);
    // and a real result, not only matching zeros
    EXPECT_GT(sc.compute_smell(50, 50, 0.5, 0.1f), 0.0f);
}

TEST(SmellGrid, AllowsForTheRoundingOfFarCoordinates) {
    // Far from the origin a float holds a coordinate to 1/64, so each drift of a fraction of a
    // unit rounds by a good part of a nose's radius and the cells fall behind the particles by
    // as much. Noses read just inside their radius, on a slant, and clusters near the far edge
    // lose particles tick after tick: the grid must still give the full walk's sums.
    Gen gen(77);
    Scenario sc;
    sc.xmax = 300000;
    sc.ymax = 300000;
    const float centres[][2] = {{200000, 200000}, {150000.5f, 90000.25f}, {299990, 299995}};
    auto scatter = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const auto& c = centres[i % 3];
            sc.add_smell(c[0] + gen.range(-6, 6), c[1] + gen.range(-6, 6), gen.range(0.0f, 0.2f));
        }
    };
    scatter(1500);
    sc.smell_cos = 0.37;
    sc.smell_sin = 0.23;
    int read = 0;
    for (int tick = 0; tick < 60; ++tick) {
        for (int k = 0; k < 12; ++k) {
            const LinkFloat& lf = sc.smell_store.nodes[static_cast<std::size_t>(
                gen.below(static_cast<int>(sc.smell_store.nodes.size())))];
            const double r = gen.range(0.5f, 4.0f);
            const double a = gen.range(0.0f, 6.2831853f);
            const double d = r * (1.0 - gen.range(0.0f, 1e-3f));
            const double x = lf.x + d * std::cos(a), y = lf.y + d * std::sin(a);
            expect_same_smell(sc, x, y, r, 0.1f);
            if (sc.compute_smell_all(x, y, r, 0.1f) > 0.0f) ++read;
        }
        scatter(9);
        sc.move_smells();
    }
    EXPECT_GT(read, 300);
    EXPECT_LT(sc.num_smells, 1500 + 60 * 9);  // the cluster at the edge lost particles
}

// ---------------------------------------------------------------------------------------------
// Learning

/// Every link weight of every beast, in list order.
std::vector<float> all_weights(const Scenario& sc) {
    std::vector<float> w;
    for (BoardO* o = sc.beasts; o != nullptr; o = o->next) {
        const Beast* b = static_cast<const Beast*>(o);
        for (std::int32_t i = 0; i < b->ncount; ++i) {
            for (const Stim& st : b->brain[i]) w.push_back(st.w);
        }
    }
    return w;
}

void set_all_weights(Scenario& sc, const std::vector<float>& w) {
    std::size_t k = 0;
    for (BoardO* o = sc.beasts; o != nullptr; o = o->next) {
        Beast* b = static_cast<Beast*>(o);
        for (std::int32_t i = 0; i < b->ncount; ++i) {
            for (Stim& st : b->brain[i]) st.w = w[k++];
        }
        b->links_changed();
    }
}

TEST(LearnPass, GivesWhatEachBeastLearningInListOrderGives) {
    // The scene's learn pass (in whatever beast order it takes) against Beast::learn called
    // for each beast in list order, from the same weights and firings, over several ticks.
    bench_scene::Layout layout;
    layout.beasts = 9;
    layout.objects = 4;
    layout.neurons = 30;
    layout.links = 6;
    Scenario sc;
    bench_scene::fill(sc, layout);
    // One beast dead: it must not learn either way.
    static_cast<Beast*>(sc.beasts->next)->dammage = -1.0f;
    Canvas can = sim::run_canvas();
    int changed = 0;
    for (int t = 0; t < 20; ++t) {
        sc.fire();
        sc.act(can);
        sc.post_process();
        sc.cycle();
        const std::vector<float> before = all_weights(sc);
        for (BoardO* o = sc.beasts; o != nullptr; o = o->next) static_cast<Beast*>(o)->learn();
        const std::vector<float> plain = all_weights(sc);
        set_all_weights(sc, before);
        sc.learn();
        const std::vector<float> pass = all_weights(sc);
        ASSERT_EQ(plain.size(), pass.size());
        for (std::size_t k = 0; k < plain.size(); ++k) {
            ASSERT_TRUE(same_bits(plain[k], pass[k])) << "tick " << t << " link " << k;
            if (!same_bits(plain[k], before[k])) ++changed;
        }
        sc.do_wind(0);
    }
    EXPECT_GT(changed, 0);  // the comparison covered links that learned
}

}  // namespace
