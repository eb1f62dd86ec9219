#include "app/shell/application_style.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kvt {
namespace {

// The application's style paints scroll bars and wide header sections in pieces; they must
// look as Fusion paints them whole (no seams, nothing moved).
class ApplicationStyleTest : public ::testing::Test {
 protected:
  QImage picture(QWidget& widget, QStyle* style) {
    widget.setStyle(style);
    // With a border: the widget's edges lie inside the picture, as inside a window.
    QImage image(widget.size() + QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, QPoint(8, 8));
    return image;
  }
  // Every pixel as Fusion paints it, but for a few corners where two sides of an outline meet:
  // the line painter draws such a corner once or twice depending on how the outline was cut.
  void expectSamePixels(QWidget& widget) {
    const QImage fusionPicture = picture(widget, fusion.get());
    const QImage piecesPicture = picture(widget, &pieces);
    ASSERT_EQ(fusionPicture.size(), piecesPicture.size());
    int corners = 0;
    for (int y = 0; y < fusionPicture.height(); ++y)
      for (int x = 0; x < fusionPicture.width(); ++x) {
        const QColor a = fusionPicture.pixelColor(x, y), b = piecesPicture.pixelColor(x, y);
        if (a == b) continue;
        ++corners;
        EXPECT_LE(std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                            std::abs(a.blue() - b.blue())}),
                  24)
            << "at " << x << "," << y;
      }
    EXPECT_LE(corners, 4);
  }

  std::unique_ptr<QStyle> fusion{QStyleFactory::create("Fusion")};
  TApplicationStyle pieces;
};

TEST_F(ApplicationStyleTest, ScrollBarsLookAsFusionPaintsThem) {
  for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
    SCOPED_TRACE(orientation == Qt::Vertical ? "vertical" : "horizontal");
    QScrollBar bar(orientation);
    bar.resize(orientation == Qt::Vertical ? QSize(16, 450) : QSize(900, 16));
    bar.setRange(0, 1000);
    bar.setPageStep(200);
    bar.setValue(300);
    expectSamePixels(bar);
  }
}

TEST_F(ApplicationStyleTest, WideHeaderSectionsLookAsFusionPaintsThem) {
  QStandardItemModel model(1, 4);
  QHeaderView header(Qt::Horizontal);
  header.setModel(&model);
  header.resize(700, 24);
  const int widths[] = {68, 150, 260, 90};
  for (int section = 0; section < 4; ++section) header.resizeSection(section, widths[section]);
  header.setSortIndicator(2, Qt::AscendingOrder);
  header.setSortIndicatorShown(true);
  expectSamePixels(header);
}

}  // namespace
}  // namespace kvt
