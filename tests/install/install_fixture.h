// Scripted keys and a private drive mapping for the installer tests.
#pragma once

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "install/installer.h"
#include "install/keys.h"
#include "support/test_support.h"

namespace install_test {

/// Keys fed in order. "Typed ahead" keys count as waiting (a discard throws them away);
/// the rest arrive only when the installer blocks on a read, like keys typed after a prompt.
class ScriptedKeys : public install::KeySource {
  public:
    explicit ScriptedKeys(std::string later = "") : later_(later.begin(), later.end()) {}

    void type_ahead(const std::string& keys) {
        waiting_.insert(waiting_.end(), keys.begin(), keys.end());
    }

    bool key_waiting() override { return !waiting_.empty(); }
    int read_key() override {
        std::deque<char>& from = waiting_.empty() ? later_ : waiting_;
        if (from.empty()) return -1;
        unsigned char key = static_cast<unsigned char>(from.front());
        from.pop_front();
        return key;
    }
    std::size_t unread() const { return waiting_.size() + later_.size(); }

  private:
    std::deque<char> waiting_;
    std::deque<char> later_;
};

/// Sets (or with nullopt unsets) an environment variable and puts it back on destruction.
class EnvGuard {
  public:
    EnvGuard(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        apply(value);
    }
    ~EnvGuard() { apply(old_); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    void apply(const std::optional<std::string>& value) {
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

/// A temporary world: every drive unmapped, HOME (drive C) inside the temporary directory.
/// Drives are mapped with map_drive; each test gets fresh directories.
class DriveWorld {
  public:
    DriveWorld() : root_(vtest::temp_dir()) {
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            guards_.emplace_back(
                std::make_unique<EnvGuard>(std::string("VORLAN_DRIVE_") + letter, std::nullopt));
        std::filesystem::create_directories(root_ / "home");
        guards_.emplace_back(std::make_unique<EnvGuard>("HOME", (root_ / "home").string()));
    }

    ~DriveWorld() {
        while (!guards_.empty()) guards_.pop_back();  // newest first, so originals come back
    }
    DriveWorld(const DriveWorld&) = delete;
    DriveWorld& operator=(const DriveWorld&) = delete;

    /// Maps drive `letter` to a new directory root/<name> and returns that directory.
    std::filesystem::path map_drive(char letter, const std::string& name) {
        std::filesystem::path dir = root_ / name;
        std::filesystem::create_directories(dir);
        guards_.emplace_back(
            std::make_unique<EnvGuard>(std::string("VORLAN_DRIVE_") + letter, dir.string()));
        return dir;
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }

  private:
    std::filesystem::path root_;
    std::vector<std::unique_ptr<EnvGuard>> guards_;
};

}  // namespace install_test
