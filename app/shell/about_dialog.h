#pragma once

#include <QDialog>

class QLabel;

namespace kvt {

// The program's version as the about box shows it: four numbers joined by "." (major, minor,
// release, build), missing parts as 0.
QString FileVersionText(const QString& version);

// "About Orlix Log Analyzer": product name, version, maker, legal notice and web link.
class Tfrm_About : public QDialog {
  Q_OBJECT

 public:
  // version: the build's version (KVT_VERSION unless a test gives another).
  explicit Tfrm_About(QWidget* parent = nullptr, const QString& version = QStringLiteral(KVT_VERSION));

  // Shows the box modally and frees it when it is closed.
  static void showAbout(QWidget* parent);

 private:
  QLabel* lbDescription = nullptr;
};

}  // namespace kvt
