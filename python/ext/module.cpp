// The vorlan._vorlan extension: scenes, beasts and brains of the model as Python objects and
// numpy arrays. It calls what vorlan-sim calls (the scene reader, the one step function, the
// run-state writer, the trace and the recorder) and adds no model code of its own.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>

#include "bindings.h"
#include "model_access.h"
#include "platform/graphics.h"

namespace py = pybind11;

PYBIND11_MODULE(_vorlan, m) {
    m.doc() = "Vorlan's model as Python objects: the extension under the vorlan package.";
    py::register_exception<pyvorlan::Error>(m, "Error");
    m.def(
        "palette",
        [] {
            py::list out;
            for (int i = 0; i < 16; ++i) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(gfx::palette_rgb(i)));
                out.append(py::str(hex));
            }
            return out;
        },
        "palette() -> list of 16 colours '#RRGGBB': the program's colours by palette index.");

    pyvorlan::bind_scene(m);
    pyvorlan::bind_beast(m);
}
