// Helpers for the beast tests: designs built in code, text streams, captured error output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "beast/beast.h"
#include "support/streams.h"

namespace btest {

/// Puts `g` at the end of the list headed by `head`.
template <class Glyph>
void append(Glyph*& head, Glyph* g) {
    if (head == nullptr) {
        head = g;
        return;
    }
    DGlyph* last = head;
    while (last->next) last = last->next;
    last->next = g;
}

/// Appends a neuron group to the end of the beast's design (so list order is call order).
inline NGlyph* add_group(Beast& b, const char* label, short xr = 1, short yr = 1, short zr = 1) {
    auto* g = new NGlyph;
    std::snprintf(g->label, sizeof g->label, "%s", label);
    g->xreps = xr;
    g->yreps = yr;
    g->zreps = zr;
    append(b.n_design, g);
    return g;
}

/// A range over x only, with its weights.
inline CRange xrun(short xs, short xe, float xsw = 1.0f, float xew = 1.0f) {
    CRange r;
    r.xs = xs;
    r.xe = xe;
    r.xsw = xsw;
    r.xew = xew;
    return r;
}

/// Appends a connection from `from` over `fr` to one destination end per (group, range).
inline CGlyph* add_net(Beast& b, const NGlyph* from, const CRange& fr, const NGlyph* to,
                       const CRange& tr) {
    auto* c = new CGlyph;
    c->from.who = from->serial;
    c->from.range = fr;
    auto* end = new CConn;
    end->who = to->serial;
    end->range = tr;
    c->add_to(end, 0);
    append(b.c_design, c);
    return c;
}

using vtest::ReadOutcome;
using vtest::TextStream;
using vtest::written_text;

/// Result and error output of reading one beast body from `text`.
inline ReadOutcome read_body(Beast& b, const std::string& text) {
    return vtest::read_text_capturing(text, [&](FILE* fp) { return b.read_file(fp, 0); });
}

/// Index of a neuron reference, -1 for null (without the beast's own messages).
inline long index_of(const Beast& b, const Neuron* np) {
    if (np == nullptr) return -1;
    return static_cast<long>(np - b.brain.get());
}

}  // namespace btest
