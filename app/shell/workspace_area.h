#pragma once

#include <QMdiArea>

namespace kvt {

// The main window's MDI area: child windows as tabs; while none is open it shows the product's
// logo and a short hint instead of a blank surface.
class TWorkspaceArea : public QMdiArea {
  Q_OBJECT

 public:
  explicit TWorkspaceArea(QWidget* parent = nullptr);

  void setHint(const QString& hint);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString hint_;
};

}  // namespace kvt
