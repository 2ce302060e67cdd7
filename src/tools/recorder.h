// The neuron recorder of vorlan-sim: chosen neurons of chosen beasts, one CSV row per neuron
// every K ticks, with the state the neuron holds after that tick.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scena/tick_count.h"

class Beast;
class Scenario;

namespace sim {

/// One --record choice: beast `beast` (its place in the scene's beast list when the run
/// starts) and either its probe neurons or the neurons `first` to `last`.
struct RecordSel {
    long beast = 0;
    bool probes = false;
    long first = 0;
    long last = 0;
};

/// Reads "B:N", "B:N-M" or "B:probes". False with a message naming the mistake.
bool parse_record_sel(const std::string& text, RecordSel& sel, std::string& error);

/// Column names of the recorder's CSV. `stimin` is the input level after the tick's cycle has
/// relaxed it; `input` what that cycle integrated (spikes and senses of the tick).
inline constexpr const char* record_header =
    "tick,beast,neuron,stimin,charge,fired,learn_weight_in,input\n";

/// Writes the rows of the chosen neurons. A beast that has died and left the scene gets no
/// more rows.
class Recorder {
  public:
    /// Finds the chosen beasts and neurons in `sc`. False with a message when a beast or a
    /// neuron is not there.
    bool bind(const std::vector<RecordSel>& sels, const Scenario& sc, std::string& error);
    bool write_header(FILE* fp) const;
    /// One row per chosen neuron of every chosen beast still in the scene.
    bool write_rows(FILE* fp, Tick tick, const Scenario& sc) const;

  private:
    struct Watch {
        std::uint64_t identity;  ///< the beast's, never given to another object
        long index;
        std::vector<std::int32_t> neurons;  ///< ascending, each once
    };
    std::vector<Watch> watches_;
};

/// Sum of the weights of the learning links that end at each neuron of `b`, added in the
/// brain's order (source neuron, then its links).
std::vector<double> learn_weight_in(const Beast& b);

/// A whole decimal number from 0 to 2147483647 taking the whole of `text` (a beast's or a
/// neuron's index in a selection or an event): false, `v` untouched, otherwise.
bool whole_number(const std::string& text, long& v);

}  // namespace sim
