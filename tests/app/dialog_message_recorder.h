#pragma once

#include <vector>

#include "app/shell/dialog_message.h"

namespace kvt::testing {

// Records the dialogs' messages instead of showing boxes, for as long as it lives.
class TDialogMessageRecorder {
 public:
  TDialogMessageRecorder() {
    previous_ = SetDialogMessageFunction(
        [this](QWidget*, const TDialogMessage& message) { messages.push_back(message); });
  }
  ~TDialogMessageRecorder() { SetDialogMessageFunction(previous_); }
  TDialogMessageRecorder(const TDialogMessageRecorder&) = delete;
  TDialogMessageRecorder& operator=(const TDialogMessageRecorder&) = delete;

  std::vector<TDialogMessage> messages;

 private:
  TDialogMessageFunction previous_;
};

}  // namespace kvt::testing
