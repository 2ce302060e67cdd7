// Design compiler and beast file speed on a large design: 100 groups of 10 x 10 neurons
// joined by 200 connections that each cover both whole groups (100 links apiece), giving
// 10 000 neurons and 20 000 links. Reports links per second (items) and file bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "beast/beast.h"
#include "platform/graphics.h"
#include "platform/headless.h"

namespace {

constexpr int kGroups = 100;
constexpr int kNets = 200;

/// Headless screen for the compiler's progress box; the pauses would run on a virtual clock.
void headless_screen() {
    host::set_backend(std::make_unique<host::HeadlessBackend>());
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
}

/// A range covering a whole 10 x 10 group, weights falling from 1 to 0.5 along x.
CRange whole_group(float learn) {
    CRange r;
    r.xe = 9;
    r.ye = 9;
    r.xew = 0.5f;
    r.learn_rate = learn;
    r.forget_rate = 0.5f;
    return r;
}

void build_design(Beast& b) {
    NGlyph* groups[kGroups];
    for (int g = kGroups - 1; g >= 0; --g) {
        auto* ng = new NGlyph;
        ng->xreps = 10;
        ng->yreps = 10;
        ng->x = float(g % 10) * 8.0f;
        ng->y = float(g / 10) * 4.0f;
        std::snprintf(ng->label, sizeof ng->label, "group %d", g);
        ng->next = b.n_design;
        b.n_design = ng;
        groups[g] = ng;
    }
    for (int k = 0; k < kNets; ++k) {
        auto* c = new CGlyph;
        const NGlyph* from = groups[k % kGroups];
        const NGlyph* to = groups[(k * 37 + 11) % kGroups];
        c->from.who = from->serial;
        c->from.range = whole_group(-1.0f);
        auto* end = new CConn;
        end->who = to->serial;
        end->range = whole_group(k % 4 == 0 ? 0.01f : -1.0f);  // a quarter of the nets learn
        c->add_to(end, 0);
        c->next = b.c_design;
        b.c_design = c;
    }
}

long total_links(const Beast& b) {
    long n = 0;
    for (int i = 0; i < b.ncount; ++i) n += b.brain[i].nstims;
    return n;
}

void BM_CompileDesign(benchmark::State& state) {
    headless_screen();
    Beast b;
    build_design(b);
    for (auto _ : state) {
        if (b.compile_design() != 0) state.SkipWithError("compile failed");
        benchmark::DoNotOptimize(b.brain.get());
    }
    state.counters["neurons"] = b.ncount;
    state.counters["links"] = double(total_links(b));
    state.SetItemsProcessed(state.iterations() * total_links(b));
}
BENCHMARK(BM_CompileDesign)->Unit(benchmark::kMillisecond);

/// The compiled beast's file text.
std::string beast_text(Beast& b) {
    FILE* fp = std::tmpfile();
    b.write_file(fp, 1);
    std::string text(static_cast<std::size_t>(std::ftell(fp)), '\0');
    std::rewind(fp);
    const std::size_t got = std::fread(text.data(), 1, text.size(), fp);
    text.resize(got);
    std::fclose(fp);
    return text;
}

void BM_WriteBeastFile(benchmark::State& state) {
    headless_screen();
    Beast b;
    build_design(b);
    b.compile_design();
    FILE* fp = std::tmpfile();
    long bytes = 0;
    for (auto _ : state) {
        std::rewind(fp);
        if (b.write_file(fp, 1) != 0) state.SkipWithError("write failed");
        std::fflush(fp);
        bytes = std::ftell(fp);
    }
    std::fclose(fp);
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * total_links(b));
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteBeastFile)->Unit(benchmark::kMillisecond);

void BM_ReadBeastFile(benchmark::State& state) {
    headless_screen();
    Beast source;
    build_design(source);
    source.compile_design();
    const std::string text = beast_text(source);
    FILE* fp = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), fp);
    Beast b;
    for (auto _ : state) {
        std::rewind(fp);
        if (b.read_file(fp, 0) != 0) state.SkipWithError("read failed");
    }
    std::fclose(fp);
    state.SetItemsProcessed(state.iterations() * total_links(b));
    state.SetBytesProcessed(state.iterations() * long(text.size()));
}
BENCHMARK(BM_ReadBeastFile)->Unit(benchmark::kMillisecond);

}  // namespace
