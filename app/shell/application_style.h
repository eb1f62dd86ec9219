#pragma once

#include <QProxyStyle>

namespace kvt {

// The application's look: Fusion, with its scroll bars painted in short pieces. The raster
// painter of Qt 6.4 hands the blending of a long semi-transparent line or gradient (about a
// hundred pixels or more in one call) to the global thread pool and waits for it; Fusion draws
// its scroll bars and the top line of a wide table header section that way, and on a busy
// machine every such wait costs milliseconds, so a window showing its first rows stood still for
// tens of them. A scroll bar is painted into images small enough that every blend stays on the
// calling thread, then copied into place; a wide header section is drawn as narrower sections
// side by side. The same pixels.
class TApplicationStyle : public QProxyStyle {
 public:
  TApplicationStyle();

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
};

}  // namespace kvt
