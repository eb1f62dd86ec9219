#pragma once

#include <QIcon>
#include <QPixmap>

namespace kvt {

// The main window's pictures, drawn in code so they stay sharp at any size.
enum TToolbarImage : int {
  tiGlobal = 0,
  tiSearch = 1,
  tiDuration = 2,
  tiCustomQueries = 3,
  tiDomainStatistics = 4,
  tiImport = 5,
  tiUserStatistics = 6,
  tiIPStatistics = 7,
  tiImageCount = 8,
};

// A toolbar picture (32x32 and its high-resolution form).
QIcon ToolbarIcon(int image);
// The product's logo: an envelope in front of a rising chart.
QPixmap LogoPixmap(int size);
QIcon ApplicationIcon();

}  // namespace kvt
