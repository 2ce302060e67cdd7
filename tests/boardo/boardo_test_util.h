// Helpers for the board-object tests.
#pragma once

#include "boardo/vector.h"

namespace botest {

/// A sight ray from (x, y) along (dx, dy).
inline Vector ray(float x, float y, float dx, float dy) {
    Vector v;
    v.x = x;
    v.y = y;
    v.dx = dx;
    v.dy = dy;
    return v;
}

}  // namespace botest
