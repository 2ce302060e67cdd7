// Helpers for the design-glyph tests: the shared text streams under the names these tests use.
#pragma once

#include "support/streams.h"

namespace gtest_util {

using vtest::read_text_capturing;
using vtest::ReadOutcome;
using vtest::TextStream;
using vtest::written_text;

}  // namespace gtest_util
