#pragma once

#include <QSplashScreen>

namespace kvt {

// The start-up picture: borderless, on top, centred, slightly transparent, with the wait cursor;
// it closes and frees itself three seconds after it is shown.
class Tfrm_BMP : public QSplashScreen {
  Q_OBJECT

 public:
  static constexpr int kShowMs = 3000;

  Tfrm_BMP();

  // Creates, shows and paints the splash at once.
  static Tfrm_BMP* showSplash();

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  static QPixmap picture();
};

}  // namespace kvt
