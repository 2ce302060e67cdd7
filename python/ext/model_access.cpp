#include "model_access.h"

#include <unistd.h>

#include <cstdio>

#include "boardo/vector.h"
#include "scena/sim.h"

namespace pyvorlan {

std::mutex& model_mutex() {
    static std::mutex m;
    return m;
}

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    if (file_ == nullptr) return;
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) {
        if (saved_ >= 0) close(saved_);
        saved_ = -1;
    }
}

StderrCapture::~StderrCapture() {
    finish();
}

std::string StderrCapture::finish() {
    std::string text;
    if (saved_ >= 0) {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    if (file_ != nullptr) {
        std::rewind(file_);
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
        std::fclose(file_);
        file_ = nullptr;
    }
    return text;
}

SceneCore::SceneCore()
    : sc(std::make_unique<Scenario>()), random(random_start_state), can(sim::run_canvas()) {
    sc->keep_removed = &removed;
}

SceneCore::~SceneCore() {
    sc->keep_removed = nullptr;
}

namespace {

Beast* find_in(Beast* head, std::uint64_t identity) {
    for (Beast* b = head; b != nullptr; b = next_beast(b))
        if (b->identity == identity) return b;
    return nullptr;
}

}  // namespace

Beast& BeastRef::get() const {
    if (own) return *own;
    if (Beast* b = find_in(scene->sc->beasts, identity)) return *b;
    for (const auto& o : scene->removed)
        if (o->identity == identity) return static_cast<Beast&>(*o);
    // The scene keeps every beast that leaves it, so a reference always finds its beast.
    throw Error("the beast is no longer known to its scene");
}

bool BeastRef::in_scene() const {
    return own || find_in(scene->sc->beasts, identity) != nullptr;
}

Beast& BeastRef::for_change() const {
    if (!in_scene()) throw Error("the beast has died and left the scene: it cannot be changed");
    return get();
}

}  // namespace pyvorlan
