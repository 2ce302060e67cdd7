/*
 * Snapshots the beasts before a tick and, after it, pairs that snapshot with the scene's list to
 * tell which beasts survived and which were bitten. The constructor settles those two once; the
 * other questions are worked out on request from the old values, the tick's meals and the living
 * beast. Tests that follow the saved pointer check alive_ first.
 */
#include "scena/run_events.h"

#include "beast/beast.h"
#include "scena/scena.h"

BeastsBefore::BeastsBefore(const Scenario& sc) {
    for (const BoardO* o = sc.beasts; o != nullptr; o = o->next) {
        const auto* b = static_cast<const Beast*>(o);
        was_.push_back(Was{b, b->identity, b->fat, b->dammage, b->x, b->y});
    }
}

TickEvents::TickEvents(const BeastsBefore& before, const Scenario& sc)
    : was_(before.was_), after_(sc) {
    alive_.assign(was_.size(), false);
    bitten_.assign(was_.size(), false);
    bitten_count_ = 0;
    // The survivors keep their order, so one walk down both lists pairs them.
    const BoardO* o = sc.beasts;
    // With A, B, C before and A, C after, B fails to match C, so o stays on C until i reaches it;
    // B keeps alive_ false.
    for (std::size_t i = 0; i < was_.size() && o != nullptr; ++i) {
        if (o->identity != was_[i].identity) continue;
        alive_[i] = true;
        const auto* b = static_cast<const Beast*>(o);
        if (b->dammage < was_[i].dammage && b->fat > 0.0f) {
            bitten_[i] = true;
            ++bitten_count_;
        }
        o = o->next;
    }
}

long TickEvents::index_of(std::uint64_t identity) const {
    for (std::size_t i = 0; i < was_.size(); ++i)
        if (was_[i].identity == identity) return static_cast<long>(i);
    return -1;
}

bool TickEvents::ate(std::size_t i) const {
    if (!alive_[i]) return false;
    for (const Meal& m : after_.meals())
        if (static_cast<float>(m.x) == was_[i].x && static_cast<float>(m.y) == was_[i].y)
            return true;
    return false;
}

bool TickEvents::bit(std::size_t i) const {
    if (!alive_[i]) return false;
    // A beast's own bite is discounted: if it alone was bitten, 1 > 1 is false.
    const bool other_bitten = bitten_count_ > (bitten_[i] ? 1 : 0);
    const Beast* b = was_[i].beast;
    return other_bitten && b->jaws != nullptr && b->jaws->charge > 0.0f;
}

bool TickEvents::fat_fell_below(std::size_t i, float value) const {
    return alive_[i] && was_[i].fat >= value && was_[i].beast->fat < value;
}

bool TickEvents::fired(std::size_t i, long neuron) const {
    if (!alive_[i] || neuron < 0) return false;
    const Beast* b = was_[i].beast;
    return neuron < b->ncount && b->brain[neuron].fired;
}
