/*
 * Turns the text of a neuron choice into indices, ties them to beasts of a loaded scene and prints
 * a CSV row for each. A choice goes through parse_record_sel, then Recorder::bind, which uses the
 * beast's list position once and keeps its identity. write_rows finds the beast by that identity,
 * so a changed list cannot shift a choice to another beast. Until bind has filled the watches,
 * write_rows prints nothing and returns true.
 */
#include "tools/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "beast/beast.h"
#include "scena/scena.h"

namespace sim {
namespace {

// An index at or past the end of the list gives null, which bind turns into its message.
const Beast* beast_at(const Scenario& sc, long index) {
    const BoardO* o = sc.beasts;
    for (long i = 0; o != nullptr && i < index; ++i) o = o->next;
    return static_cast<const Beast*>(o);
}

/// The neuron indices a choice names in `b`, or a message.
bool chosen_neurons(const RecordSel& sel, const Beast& b, std::vector<std::int32_t>& out,
                    std::string& error) {
    const std::string who = "--record: beast " + std::to_string(sel.beast);
    if (sel.probes) {
        for (int i = 0; i < b.num_probes; ++i) {
            const Neuron* n = b.probes[i];
            // The distance from the brain's first neuron is the index, so a probe has to point
            // into that same array.
            if (n != nullptr) out.push_back(static_cast<std::int32_t>(n - b.brain.get()));
        }
        if (out.empty()) error = who + " has no probe neurons";
        return !out.empty();
    }
    // Checking `last` is enough, since parse_record_sel refuses a range with `last` below `first`.
    // With 5 neurons, 5 is refused and the message offers 0-4.
    if (sel.last >= b.ncount) {
        error = who + " has " + std::to_string(b.ncount) + " neurons (0-" +
                std::to_string(b.ncount - 1) + "), not " + std::to_string(sel.last);
        // Without neurons the range above would read "0--1".
        if (b.ncount == 0) error = who + " has no neurons";
        return false;
    }
    for (long i = sel.first; i <= sel.last; ++i) out.push_back(static_cast<std::int32_t>(i));
    return true;
}

}  // namespace

bool whole_number(const std::string& text, long& v) {
    // strtoll would accept leading spaces and a sign; this test refuses them.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoll leaves errno alone on success, so an old error would refuse a good number.
    errno = 0;
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || n > 2147483647LL) return false;
    v = static_cast<long>(n);
    return true;
}

bool parse_record_sel(const std::string& text, RecordSel& sel, std::string& error) {
    const auto fail = [&](const char* why) {
        error = "--record: " + std::string(why) + ": " + text +
                " (expected BEAST:FIRST-LAST, BEAST:N or BEAST:probes)";
        return false;
    };
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return fail("no ':' between beast and neurons");
    if (!whole_number(text.substr(0, colon), sel.beast)) return fail("bad beast index");
    const std::string neurons = text.substr(colon + 1);
    sel.probes = neurons == "probes";
    if (sel.probes) return true;
    const std::size_t dash = neurons.find('-');
    // Without a dash, substr takes the whole text. "3:5-9" gives beast 3, neurons 5 to 9; "3:5"
    // gives 5 to 5; "3:-5" fails on the empty first number.
    if (!whole_number(neurons.substr(0, dash), sel.first)) return fail("bad neuron index");
    sel.last = sel.first;
    if (dash != std::string::npos && !whole_number(neurons.substr(dash + 1), sel.last))
        return fail("bad neuron index");
    if (sel.last < sel.first) return fail("neuron range runs backwards");
    return true;
}

bool Recorder::bind(const std::vector<RecordSel>& sels, const Scenario& sc, std::string& error) {
    watches_.clear();
    for (const RecordSel& sel : sels) {
        const Beast* b = beast_at(sc, sel.beast);
        if (b == nullptr) {
            long count = 0;
            for (const BoardO* o = sc.beasts; o != nullptr; o = o->next) ++count;
            error = "--record: no beast " + std::to_string(sel.beast) + " in the scene (it holds " +
                    std::to_string(count) + ")";
            return false;
        }
        std::vector<std::int32_t> neurons;
        if (!chosen_neurons(sel, *b, neurons, error)) return false;
        // Choices of the same beast share one watch: "0:1-3" and "0:2-5" together record neurons 1
        // to 5 once each.
        auto w = std::find_if(watches_.begin(), watches_.end(),
                              [b](const Watch& x) { return x.identity == b->identity; });
        if (w == watches_.end())
            w = watches_.insert(watches_.end(), Watch{b->identity, sel.beast, {}});
        w->neurons.insert(w->neurons.end(), neurons.begin(), neurons.end());
        // std::unique drops only adjacent equals, so the sort has to come first.
        std::sort(w->neurons.begin(), w->neurons.end());
        w->neurons.erase(std::unique(w->neurons.begin(), w->neurons.end()), w->neurons.end());
    }
    return true;
}

bool Recorder::write_header(FILE* fp) const {
    return std::fputs(record_header, fp) >= 0;
}

bool Recorder::write_rows(FILE* fp, Tick tick, const Scenario& sc) const {
    for (const Watch& w : watches_) {
        // A beast that died has left the scene, and its identity with it.
        const Beast* b = sc.find_beast(w.identity);
        if (b == nullptr) continue;
        // Summed once per beast, as it walks every link of the brain.
        const std::vector<double> learned = learn_weight_in(*b);
        for (const std::int32_t i : w.neurons) {
            const Neuron& n = b->brain[i];
            if (std::fprintf(fp, "%ld,%ld,%d,%.9g,%.9g,%d,%.17g,%.9g\n", tick, w.index, i,
                             static_cast<double>(n.stimin), static_cast<double>(n.charge),
                             static_cast<int>(n.fired), learned[i],
                             static_cast<double>(n.input)) < 0)
                return false;
        }
    }
    return true;
}

std::vector<double> learn_weight_in(const Beast& b) {
    // A negative count would become a huge size when cast, hence the floor of 0.
    std::vector<double> sum(static_cast<std::size_t>(std::max<std::int32_t>(b.ncount, 0)), 0.0);
    const Neuron* first = b.brain.get();
    for (std::int32_t i = 0; i < b.ncount; ++i) {
        for (const Stim& st : first[i]) {
            if (!st.learns() || st.ptr == nullptr) continue;
            // The link's target as an index; links ending outside this brain's array are not
            // counted.
            const std::ptrdiff_t target = st.ptr - first;
            if (target >= 0 && target < b.ncount) sum[static_cast<std::size_t>(target)] += st.w;
        }
    }
    return sum;
}

}  // namespace sim
