// The golden files of tests/data/golden: what a recorded pass or exchange
// must give, compared line by line with what the programs gave now.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace golden {

// The golden file's path (in NOBREL_GOLDEN_WRITE while writing).
std::string PathOf(const std::string& name);

// Success when text is the golden file's content; otherwise names the first
// line that differs, with both sides. With NOBREL_GOLDEN_WRITE set (by
// tools/dev/record-golden), writes text there as the golden file instead.
::testing::AssertionResult Matches(const std::string& name, const std::string& text);

// True while the golden files are being written anew.
bool Writing();

} // namespace golden
