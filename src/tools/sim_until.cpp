/*
 * Turns the text of --until into an event and watches a run for it. parse_until checks the form
 * alone; `bind` then checks beast and neuron against the loaded scene and remembers the beast by
 * its identity. Around each tick the caller has to call `before`, which takes a snapshot of the
 * beasts, and then `after`, which compares it with the scene as it now stands and returns true if
 * the event happened. The snapshot is the only link between the two calls, so neither may be left
 * out.
 */
#include "tools/sim_until.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "beast/beast.h"
#include "scena/scena.h"
#include "tools/recorder.h"

namespace sim {
namespace {

// Empty parts are kept, so "eat:" gives "eat" and "" and fails later on its beast index rather
// than its field count. The result has at least one part, which lets parse_until read `parts[0]`
// unchecked.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool finite_number(const std::string& text, float& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(d)) return false;
    v = static_cast<float>(d);
    // Tested again after narrowing: 1e39 is finite as a double but too large for a float.
    return std::isfinite(v);
}

struct KindName {
    const char* name;
    UntilEvent::Kind kind;
    std::size_t fields;  ///< after the name
};

// `death` is listed with one field for death:B; the bare form is let through separately in
// parse_until.
constexpr KindName kinds[] = {
    {"fire", UntilEvent::Kind::fire, 2},     {"death", UntilEvent::Kind::death, 1},
    {"eat", UntilEvent::Kind::eat, 1},       {"bite", UntilEvent::Kind::bite, 1},
    {"bitten", UntilEvent::Kind::bitten, 1}, {"fat-below", UntilEvent::Kind::fat_below, 2},
};

}  // namespace

bool parse_until(const std::string& text, UntilEvent& event, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = "--until: " + why + ": " + text +
                " (expected fire:B:N, death, death:B, eat:B, bite:B, bitten:B or "
                "fat-below:B:X)";
        return false;
    };
    const std::vector<std::string> parts = split(text, ':');
    const KindName* kind = nullptr;
    for (const KindName& k : kinds)
        if (parts[0] == k.name) kind = &k;
    if (kind == nullptr) return fail("no such event");
    // Reset first, so nothing from an earlier use of the object survives in fields this kind
    // doesn't set.
    event = UntilEvent{};
    event.kind = kind->kind;
    event.text = text;
    const std::size_t fields = parts.size() - 1;
    // No beast is read here, so `event.beast` keeps its default; `bind` and `happened` take a
    // negative one as any beast.
    if (kind->kind == UntilEvent::Kind::death && fields == 0) return true;
    if (fields != kind->fields) return fail("wrong number of fields");
    if (!whole_number(parts[1], event.beast)) return fail("bad beast index");
    if (kind->kind == UntilEvent::Kind::fire && !whole_number(parts[2], event.neuron))
        return fail("bad neuron index");
    if (kind->kind == UntilEvent::Kind::fat_below && !finite_number(parts[2], event.fat))
        return fail("bad fat value");
    return true;
}

bool UntilWatch::bind(const UntilEvent& event, const Scenario& sc, std::string& error) {
    event_ = event;
    if (event.beast < 0) return true;
    const BoardO* o = sc.beasts;
    long count = 0;
    // Stops at the wanted beast or at the end of the list, where `count` is the number of beasts.
    // With two beasts and index 5 it ends at 2, and the message names 0 to 1.
    for (; o != nullptr && count < event.beast; o = o->next) ++count;
    const std::string who = "--until " + event.text + ": beast " + std::to_string(event.beast);
    if (o == nullptr) {
        error = count == 0 ? who + " is not in the scene, which has no beasts"
                           : who + " is not in the scene, whose beasts are 0 to " +
                                 std::to_string(count - 1);
        return false;
    }
    const auto* b = static_cast<const Beast*>(o);
    if (event.kind == UntilEvent::Kind::fire && event.neuron >= b->ncount) {
        error = who + " has " + std::to_string(b->ncount) + " neurons, so no neuron " +
                std::to_string(event.neuron);
        return false;
    }
    // The index holds only for the list as the run starts; the identity finds the same beast after
    // others have gone.
    identity_ = b->identity;
    return true;
}

void UntilWatch::before(const Scenario& sc) {
    before_ = BeastsBefore(sc);
}

bool UntilWatch::after(Tick tick, const Scenario& sc) {
    if (!happened(TickEvents(before_, sc))) return false;
    // Keeps the first tick, even if the event happens again.
    if (!stopped_) stopped_ = tick;
    return true;
}

bool UntilWatch::happened(const TickEvents& events) const {
    if (event_.beast < 0) {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events.died(i)) return true;
        return false;
    }
    const long at = events.index_of(identity_);
    if (at < 0) return false;  // it died in an earlier tick
    const auto i = static_cast<std::size_t>(at);
    switch (event_.kind) {
        case UntilEvent::Kind::fire:
            return events.fired(i, event_.neuron);
        case UntilEvent::Kind::death:
            return events.died(i);
        case UntilEvent::Kind::eat:
            return events.ate(i);
        case UntilEvent::Kind::bite:
            return events.bit(i);
        case UntilEvent::Kind::bitten:
            return events.bitten(i);
        case UntilEvent::Kind::fat_below:
            return events.fat_fell_below(i, event_.fat);
    }
    return false;
}

}  // namespace sim
