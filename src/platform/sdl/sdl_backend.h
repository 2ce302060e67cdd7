// The window backend: shows the visual page in a resizable window and turns the host's mouse
// and keyboard into the toolkit's model. The only code that knows about SDL.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

/// Opens the window "Vorlan" (640 x 350 scaled x2, resizable). Returns nullptr and a
/// message in `error` when the window system cannot be used (no display, no renderer).
std::unique_ptr<host::Backend> make_sdl_backend(std::string& error);
