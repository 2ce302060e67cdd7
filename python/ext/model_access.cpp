#include "model_access.h"

#include <unistd.h>

#include <cstdio>

#include "arguments.h"
#include "boardo/vector.h"
#include "kwfile/kwfile.h"
#include "platform/paths.h"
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

namespace {

/// The files a scene was read from: the scene file and the files its objects and beasts
/// (those that left it too) and their drawings came from.
std::vector<std::string> scene_inputs(const SceneCore& c) {
    std::vector<std::string> names{c.path};
    // The names after "boardofile", "beastfile" and "glyphfile" in the scene file, read as the
    // readers read them (the objects do not all remember the file they came from).
    if (const paths::FilePtr fp{paths::open_for_reading(c.path)}) {
        char word[HOST_PATH_MAX];
        while (kw::read_word(fp.get(), word, sizeof word)) {
            if (!kw::is_word(word, "boardofile") && !kw::is_word(word, "beastfile") &&
                !kw::is_word(word, "glyphfile"))
                continue;
            if (!kw::read_name(fp.get(), word, sizeof word, "vorlan")) break;
            names.emplace_back(word);
        }
    }
    auto add = [&names](const BoardO& o) {
        if (o.from_file[0] != '\0') names.emplace_back(o.from_file);
        if (o.glyph.from_file[0] != '\0') names.emplace_back(o.glyph.from_file);
    };
    for (const BoardO* o = c.sc->boardos; o != nullptr; o = o->next) add(*o);
    for (const BoardO* o = c.sc->beasts; o != nullptr; o = o->next) add(*o);
    for (const auto& o : c.removed) add(*o);
    return names;
}

}  // namespace

void refuse_overwriting_inputs(const SceneCore& c, const std::string& path) {
    const auto target = file_identity(path);
    if (!target) return;
    for (const std::string& name : scene_inputs(c))
        if (file_identity(name) == target)
            throw Error("saving to " + path + " would overwrite " + name +
                        ", which the scene is read from");
}

}  // namespace pyvorlan
