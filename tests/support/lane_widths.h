// Runs a test body under each lane width the sight fast paths can take.
#pragma once

#include <gtest/gtest.h>

#include "boardo/boardo.h"

namespace vtest {

/// Runs `body` with the plain walk and with two, four and eight lanes, each where the
/// processor has them; the widest present is in use again afterwards.
template <class Body>
void with_each_lane_width(Body body) {
    const int widest = set_sight_lanes(8);
    for (int lanes : {1, 2, 4, 8}) {
        if (lanes > widest) break;
        SCOPED_TRACE(testing::Message() << lanes << " lanes");
        ASSERT_EQ(set_sight_lanes(lanes), lanes);
        body();
    }
    set_sight_lanes(8);
}

}  // namespace vtest
