/*
 * Builds the start-up splash from a pixmap painted in code and shows it before the rest of
 * start-up runs. showSplash creates and paints it at once, and showEvent arms a timer that closes
 * it. Because delete-on-close is set, that close also frees the splash.
 */
#include "app/shell/splash_window.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "app/shell/toolbar_icons.h"

namespace kvt {

namespace {

constexpr int kWidth = 411;
constexpr int kHeight = 214;

}  // namespace

Tfrm_BMP::Tfrm_BMP() : QSplashScreen(picture(), Qt::WindowStaysOnTopHint) {
  setObjectName("frm_BMP");
  setAttribute(Qt::WA_DeleteOnClose);
  // Opacity takes a value from 0 to 1, so 200/255 gives about 0.78.
  setWindowOpacity(200.0 / 255.0);
  setCursor(Qt::WaitCursor);
}

Tfrm_BMP* Tfrm_BMP::showSplash() {
  auto* splash = new Tfrm_BMP;
  splash->show();
  splash->repaint();
  // Paints now, before start-up work keeps the event loop busy. User input stays queued, so clicks
  // cannot act during start-up.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return splash;
}

void Tfrm_BMP::showEvent(QShowEvent* event) {
  QSplashScreen::showEvent(event);
  // The timer is tied to this, so it is dropped if the splash is freed first.
  QTimer::singleShot(kShowMs, this, &QWidget::close);
}

// A click must not hide the picture early: it lives its three seconds.
void Tfrm_BMP::mousePressEvent(QMouseEvent*) {}

QPixmap Tfrm_BMP::picture() {
  QPixmap pixmap(kWidth, kHeight);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient background(0, 0, kWidth, kHeight);
  background.setColorAt(0, QColor(0x1d, 0x3f, 0x72));
  background.setColorAt(1, QColor(0x15, 0x7a, 0x8c));
  p.fillRect(pixmap.rect(), background);

  // A faint traffic chart behind the text.
  QPainterPath chart;
  // The chart starts at the left edge and its last point lies on the right edge (x 411), so the
  // filled area, closed down to the bottom corners, spans the whole width.
  chart.moveTo(0, 180);
  const int points[][2] = {{40, 160},  {90, 170}, {140, 130}, {190, 145}, {240, 100},
                           {290, 118}, {340, 70}, {380, 86},  {411, 60}};
  for (const auto& point : points) chart.lineTo(point[0], point[1]);
  QPainterPath area = chart;
  area.lineTo(kWidth, kHeight);
  area.lineTo(0, kHeight);
  area.closeSubpath();
  p.fillPath(area, QColor(255, 255, 255, 22));
  p.strokePath(chart, QPen(QColor(255, 255, 255, 70), 2));
  // Draws a bar every 32 pixels from x 20 to 404, 13 in all, each 18 plus (7x mod 40) pixels high
  // and resting on the bottom edge. For example, x 20 gives 140 mod 40 = 20, a 38-pixel bar whose
  // top is at y 176.
  for (int x = 20; x < kWidth; x += 32)
    p.fillRect(QRectF(x, kHeight - 18 - (x * 7 % 40), 14, 18 + (x * 7 % 40)), QColor(255, 255, 255, 14));

  p.drawPixmap(28, 36, LogoPixmap(56));

  p.setPen(Qt::white);
  QFont title = p.font();
  title.setPixelSize(25);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(100, 34, kWidth - 110, 40), Qt::AlignLeft | Qt::AlignVCenter, "Orlix Log Analyzer");

  QFont subtitle = p.font();
  subtitle.setPixelSize(14);
  subtitle.setBold(false);
  p.setFont(subtitle);
  p.setPen(QColor(255, 255, 255, 210));
  p.drawText(QRect(101, 70, kWidth - 110, 22), Qt::AlignLeft | Qt::AlignVCenter, "Mail server log analysis");

  QFont small = subtitle;
  small.setPixelSize(12);
  p.setFont(small);
  p.setPen(QColor(255, 255, 255, 190));
  p.drawText(QRect(28, kHeight - 36, 200, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Version %1").arg(KVT_VERSION));
  p.drawText(QRect(kWidth - 228, kHeight - 36, 200, 20), Qt::AlignRight | Qt::AlignVCenter,
             QString::fromUtf8("Starting\u2026"));
  return pixmap;
}

}  // namespace kvt
