// Numbered failures as values: a test runs an action and compares the
// failure number it raised, instead of writing a try block each time.
#pragma once

#include <gtest/gtest.h>

#include "core/failure.h"

namespace claimpad::testing {

// Runs `action` and returns the failure number it raised (0 for none).
template <typename Action>
int failure_of(Action&& action) {
  try {
    action();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

// The same, and checks that the failure names the expected place.
template <typename Action>
int failure_of(Action&& action, ErrorSite site) {
  try {
    action();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.site, site) << "failure " << error.number;
    return error.number;
  }
  return 0;
}

}  // namespace claimpad::testing
