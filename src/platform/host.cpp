/*
 * Keeps the process-wide state the screens poll through: one backend, a close handler, a widget
 * locator and a busy-round counter. make_backend_from_env only builds a backend; the caller must
 * hand it to set_backend, or backend() creates a headless one on first use. Poll points call
 * check_close_request, which asks the backend for a pending request and lets the handler decide
 * whether the process exits.
 */
#include "platform/host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/headless.h"

namespace host {
namespace {

std::unique_ptr<Backend>& current_backend() {
    static std::unique_ptr<Backend> current;
    return current;
}

CloseHandler& close_handler() {
    static CloseHandler handler;
    return handler;
}

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string read_script_file(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        throw std::runtime_error(path + ": cannot open the input script: " + std::strerror(errno));
    }
    std::string text;
    char chunk[4096];
    // A 5000-byte file arrives as 4096 bytes, then 904; the next read gives 0, which a failed read
    // gives too.
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
    // A directory opens but cannot be read; that must not pass for an empty script.
    if (std::ferror(file.get())) {
        throw std::runtime_error(path + ": cannot read the input script: " + std::strerror(errno));
    }
    return text;
}

}  // namespace

Backend& backend() {
    auto& current = current_backend();
    if (!current) current = std::make_unique<HeadlessBackend>();
    return *current;
}

void set_backend(std::unique_ptr<Backend> b) {
    // Destroys the previous backend, so references taken from backend() earlier dangle. After a
    // null, the next backend() call creates a headless one.
    current_backend() = std::move(b);
}

std::unique_ptr<Backend> make_backend_from_env() {
    if (env_or_empty("VORLAN_VIDEO") != "headless") return nullptr;
    // Without a script the program still runs headless; its first wait for input ends it.
    std::string script_path = env_or_empty("VORLAN_SCRIPT");
    if (script_path.empty()) return std::make_unique<HeadlessBackend>();
    return std::make_unique<HeadlessBackend>(
        parse_script(read_script_file(script_path), script_path));
}

namespace {
WidgetLocator installed_locator = nullptr;
std::uint64_t busy_round_count = 0;
}  // namespace

void note_busy_round() {
    ++busy_round_count;
}

std::uint64_t busy_rounds() {
    return busy_round_count;
}

void set_widget_locator(WidgetLocator locator) {
    installed_locator = locator;
}

WidgetLocator widget_locator() {
    return installed_locator;
}

void set_close_handler(CloseHandler handler) {
    close_handler() = std::move(handler);
}

void check_close_request() {
    // The handler may ask a question, whose poll loop comes back here: one question at a time.
    static bool asking = false;
    if (asking) return;
    Backend& b = backend();
    if (!b.close_requested()) return;
    CloseHandler& handler = close_handler();
    if (!handler) std::exit(0);
    asking = true;
    bool agreed = false;
    try {
        agreed = handler();
    } catch (...) {
        // Without this reset, a handler that throws would leave later close requests ignored.
        asking = false;
        throw;
    }
    asking = false;
    if (agreed) std::exit(0);
    // A refused request must be cleared, or the next poll would ask again. Fetching the backend
    // anew keeps this valid even if the handler replaced it.
    backend().clear_close_request();
}

}  // namespace host
