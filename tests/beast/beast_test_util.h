// Helpers for the beast tests: designs built in code, text streams, captured error output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "beast/beast.h"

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

/// A temporary stream holding `text`, positioned at its start.
class TextStream {
  public:
    explicit TextStream(const std::string& text) : fp_(std::tmpfile()) {
        std::fwrite(text.data(), 1, text.size(), fp_);
        std::rewind(fp_);
    }
    ~TextStream() { std::fclose(fp_); }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    FILE* get() const { return fp_; }
    /// Everything in the stream from its start.
    std::string all() const {
        std::fflush(fp_);
        std::rewind(fp_);
        std::string s;
        for (int c = std::fgetc(fp_); c != EOF; c = std::fgetc(fp_)) s.push_back(char(c));
        return s;
    }

  private:
    FILE* fp_;
};

/// What a writer wrote into a fresh stream.
template <class Writer>
std::string written(Writer write, int* result = nullptr) {
    TextStream out("");
    const int r = write(out.get());
    if (result) *result = r;
    return out.all();
}

/// Result and error output of reading one beast body from `text`.
struct ReadOutcome {
    int result;
    std::string err;
};

inline ReadOutcome read_body(Beast& b, const std::string& text) {
    TextStream in(text);
    testing::internal::CaptureStderr();
    const int r = b.read_file(in.get(), 0);
    return {r, testing::internal::GetCapturedStderr()};
}

/// Index of a neuron reference, -1 for null (without the beast's own messages).
inline long index_of(const Beast& b, const Neuron* np) {
    if (np == nullptr) return -1;
    return static_cast<long>(np - b.brain.get());
}

}  // namespace btest
