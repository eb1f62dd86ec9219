#pragma once

#include <stdexcept>
#include <string>

namespace kvt {

// Every error of the system carries its message text; callers show or log what().
class TError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that should have been a number or a valid date/time. Its message is what a row error
// records for the line.
class TConversionError : public TError {
 public:
  using TError::TError;
};

}  // namespace kvt
