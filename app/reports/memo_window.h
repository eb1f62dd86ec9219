#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace kvt {

// The small text window of WhoIs answers: a read-only fixed-pitch text that closes with Escape or
// when it loses the focus; its place and size are kept in the user's settings.
// User-interface thread only.
class Tfrm_Memo : public QWidget {
  Q_OBJECT

 public:
  explicit Tfrm_Memo(QWidget* owner = nullptr);
  ~Tfrm_Memo() override;

  void setText(const QString& text);
  QString text() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QPlainTextEdit* mem;
  bool wasActive_ = false;
};

// A Tfrm_Memo owned by owner showing text, not waited for (it frees itself when closed).
Tfrm_Memo* ShowTextWindow(QWidget* owner, const QString& text);

}  // namespace kvt
