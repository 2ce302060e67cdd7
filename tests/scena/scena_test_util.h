// Helpers for the scenario tests: objects and beasts built in code, scene text streams.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "support/streams.h"

namespace stest {

using vtest::written_text;
/// An open stream over `text`.
using Stream = vtest::TextStream;

/// A square drawing of half-width `h` (4 sides) in colour `c`.
inline void square_drawing(BoardGlyph& g, float h, int c) {
    g.add_point(-h, -h, c);
    g.add_point(h, -h, c);
    g.add_point(h, h, c);
    g.add_point(-h, h, c);
    g.add_point(-h, -h, c);
}

/// A plain board object at (x, y), put at the head of the scene's list.
inline BoardO* add_boardo(Scenario& sc, float x, float y, float radi = 1.0f) {
    auto* bo = new BoardO;
    bo->x = x;
    bo->y = y;
    bo->radi = radi;
    bo->next = sc.boardos;
    sc.boardos = bo;
    return bo;
}

/// A beast with `n` neurons (no links) at (x, y), put at the head of the scene's list.
inline Beast* add_beast(Scenario& sc, float x, float y, int n = 0, float radi = 1.0f) {
    auto* b = new Beast;
    b->x = x;
    b->y = y;
    b->radi = radi;
    if (n > 0) {
        b->brain = std::make_unique<Neuron[]>(static_cast<std::size_t>(n));
        b->ncount = n;
    }
    b->next = sc.beasts;
    sc.beasts = b;
    return b;
}

/// Number of objects in a list.
inline int count(const BoardO* head) {
    int n = 0;
    for (; head != nullptr; head = head->next) ++n;
    return n;
}

/// An empty scene with no particles; the wind as constructed.
inline std::unique_ptr<Scenario> empty_scene() {
    return std::make_unique<Scenario>();
}

/// Everything a tick leaves behind (sim::visit_state), as bits, for comparing two runs word
/// by word.
inline std::vector<std::uint32_t> full_state(const Scenario& sc) {
    struct Words {
        std::vector<std::uint32_t> s;
        void f(float v) { s.push_back(std::bit_cast<std::uint32_t>(v)); }
        void d(double v) {
            const auto u = std::bit_cast<std::uint64_t>(v);
            s.push_back(static_cast<std::uint32_t>(u));
            s.push_back(static_cast<std::uint32_t>(u >> 32));
        }
        void u32(std::uint32_t v) { s.push_back(v); }
    } words;
    sim::visit_state(sc, words);
    return words.s;
}

}  // namespace stest
