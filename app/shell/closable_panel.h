#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kvt {

// A panel with a header strip (caption and a small minus/plus box) that folds down to its header
// and opens again: a click on the box or a double-click anywhere on the header toggles it.
// Child controls go on body(), the area below the header (right of it in the horizontal
// orientation), which is hidden while the panel is collapsed.
// The panel sizes itself: collapsed to ClosedHeight, expanded to OpenedHeigth (or, with AutoSize
// or an OpenedHeigth of 0, to what the body needs). In a layout it keeps that height (width when
// horizontal) through a fixed size policy. User-interface thread only.
class TClosablePanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString caption READ caption WRITE setCaption)
  Q_PROPERTY(bool Expanded READ isExpanded WRITE setExpanded)
  Q_PROPERTY(int ClosedHeight READ closedHeight WRITE setClosedHeight)
  Q_PROPERTY(int OpenedHeigth READ openedHeigth WRITE setOpenedHeigth)
  Q_PROPERTY(QColor InternalColor READ internalColor WRITE setInternalColor)
  Q_PROPERTY(TCPOrientation Orientation READ orientation WRITE setOrientation)
  Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)

 public:
  enum TCPOrientation { orVertical, orHorizontal };
  Q_ENUM(TCPOrientation)

  static constexpr int kBoxSize = 9;

  explicit TClosablePanel(QWidget* parent = nullptr);
  TClosablePanel(const QString& caption, QWidget* parent = nullptr);

  QWidget* body() const { return body_; }

  QString caption() const { return caption_; }
  void setCaption(const QString& caption);

  bool isExpanded() const { return expanded_; }
  // Collapsing first takes the keyboard focus from any control inside, so no hidden control
  // keeps it. Setting the current value again does nothing.
  void setExpanded(bool expanded);
  void toggle() { setExpanded(!expanded_); }

  // Height of the header strip and of the collapsed panel; also the minimum height.
  int closedHeight() const { return closedHeight_; }
  void setClosedHeight(int height);
  // Height when expanded; 0 means "what the body needs". Takes effect at once only while
  // expanded. (The misspelling is the property's established name.)
  int openedHeigth() const { return openedHeigth_; }
  void setOpenedHeigth(int height);

  // Fill of the body while expanded; an invalid colour means the palette's window colour.
  QColor internalColor() const;
  void setInternalColor(const QColor& color);

  TCPOrientation orientation() const { return orientation_; }
  void setOrientation(TCPOrientation orientation);

  // Fit the body's needs instead of OpenedHeigth; applied only while expanded.
  bool autoSize() const { return autoSize_; }
  void setAutoSize(bool autoSize);

  // Geometry, in the panel's coordinates.
  QRect headerRect() const;
  QRect boxRect() const;
  QRect bodyRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void OnExpand(kvt::TClosablePanel* sender);
  void OnCollapse(kvt::TClosablePanel* sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool vertical() const { return orientation_ == orVertical; }
  // The height (width when horizontal) the panel should have now.
  int wantedExtent() const;
  int bodyNeeds() const;
  void applyExtent();
  void applyConstraints();
  void layoutBody();
  void dropFocusInside();
  void setBoxHovered(bool hovered);

  QWidget* body_ = nullptr;
  QString caption_;
  bool expanded_ = true;
  int closedHeight_ = 30;
  int openedHeigth_ = 0;
  QColor internalColor_;
  TCPOrientation orientation_ = orVertical;
  bool autoSize_ = false;
  bool boxHovered_ = false;
};

}  // namespace kvt
