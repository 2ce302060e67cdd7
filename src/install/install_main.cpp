// The console installer: copies the distribution in the current directory to X:\VORLAN and
// X:\VORLAN\HELP on a chosen drive.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

#include "install/installer.h"
#include "install/keys.h"

namespace {

/// VORLAN_INSTALL_NO_WAIT=1 skips the reading pauses (scripted runs).
install::Sleeper make_sleeper() {
    const char* no_wait = std::getenv("VORLAN_INSTALL_NO_WAIT");
    if (no_wait && std::strcmp(no_wait, "1") == 0) return [](unsigned) {};
    return [](unsigned seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
}

}  // namespace

int main() {
    std::error_code ec;
    std::filesystem::path source = std::filesystem::current_path(ec);
    if (ec) {
        std::cerr << "install: cannot find the current directory: " << ec.message() << "\n";
        return 1;
    }
    install::TerminalKeys keys(STDIN_FILENO);
    install::Installer installer(keys, std::cout, std::cerr, make_sleeper(), source);
    return installer.run();
}
