// The parts of the vorlan._vorlan extension, each adding its classes to the module.
#pragma once

#include <pybind11/pybind11.h>

namespace pyvorlan {

/// vorlan.Scene and vorlan.BoardObject.
void bind_scene(pybind11::module_& m);
/// vorlan.Beast, vorlan.Neurons and vorlan.Links.
void bind_beast(pybind11::module_& m);

}  // namespace pyvorlan
