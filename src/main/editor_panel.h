// Pieces the editors' button panels share.
#pragma once

#include <string>

#include "window/window.h"

/// A number field's label: the text, "%s" for the value and the field-end mark.
inline std::string field_label(const char* text) {
    return std::string(text) + "%s" + FIELD_END;
}
