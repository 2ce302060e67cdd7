// Helpers of the vorlan-sim tests: running the tool in-process, small generated scenes, and
// reading back what it wrote.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "boardo/vector.h"
#include "scena/scena.h"
#include "support/test_support.h"
#include "tools/sim_cli.h"

namespace simtest {

struct Result {
    int status;
    std::string out, err;
};

inline std::string slurp(FILE* fp) {
    std::string s;
    std::rewind(fp);
    int c;
    while ((c = std::fgetc(fp)) != EOF) s.push_back(static_cast<char>(c));
    std::fclose(fp);
    return s;
}

/// vorlan-sim with `args`, its report and errors caught.
inline Result run_sim(std::vector<std::string> args) {
    args.insert(args.begin(), "vorlan-sim");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    Result r;
    // Every run starts from the program's initial random state, as a fresh process does.
    set_random_state(random_start_state);
    r.status = sim::run(static_cast<int>(argv.size()), argv.data(), out, err);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

/// vorlan-sim with `args` in a child process whose files may grow to `bytes` at most (a
/// stand-in for a full disk: a write past it fails); its status, with what it said (errors
/// then report) written to `report` once the limit is lifted.
inline int run_sim_within_file_size(const std::vector<std::string>& args, rlim_t bytes,
                                    const std::string& report) {
    return vtest::in_child_within(60, [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Result r = run_sim(args);
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &none);
        vtest::write_text(report, r.err + r.out);
        return r.status;
    });
}

/// vorlan-sim on `scene` for two ticks, with `extra` arguments after those.
inline Result run_briefly(const std::string& scene, const std::vector<std::string>& extra) {
    std::vector<std::string> args{scene, "--ticks", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_sim(args);
}

/// A small generated scene written to `dir`/`name`.
inline std::string scene_file(const std::string& dir, const std::string& name = "SMALL.SCN",
                              unsigned seed = 1, int objects = 4) {
    bench_scene::Layout layout;
    layout.beasts = 3;
    layout.objects = objects;
    layout.neurons = 30;
    layout.links = 8;
    layout.seed = seed;
    Scenario sc;
    bench_scene::fill(sc, layout);
    const std::string path = dir + "/" + name;
    if (sc.write_file(path.c_str(), 1) != 0) return "";
    return path;
}

/// The lines of `text` after its first (the header).
inline std::vector<std::string> rows_of(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = text.find('\n');
    while (start != std::string::npos && start + 1 < text.size()) {
        const std::size_t end = text.find('\n', start + 1);
        rows.push_back(text.substr(start + 1, end - start - 1));
        start = end;
    }
    return rows;
}

/// The comma-separated fields of one row.
inline std::vector<std::string> fields_of(const std::string& row) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = row.find(',', start);
        f.push_back(row.substr(start, comma - start));
        if (comma == std::string::npos) return f;
        start = comma + 1;
    }
}

}  // namespace simtest
