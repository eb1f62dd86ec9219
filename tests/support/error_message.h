#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kvt::testing {

// The message of the E that fn throws; a test failure when it throws none.
template <class E>
std::string ErrorMessageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const E& e) {
    return e.what();
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

}  // namespace kvt::testing
