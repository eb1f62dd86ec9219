#pragma once

#include "core/kvt_error.h"

namespace kvt {

// A database error; the message is the driver's text (passwords never appear in it).
class TDbError : public TError {
 public:
  using TError::TError;
};

}  // namespace kvt
