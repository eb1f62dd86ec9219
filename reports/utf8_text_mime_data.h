#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QStringList>

namespace kvt {

// Clipboard data of a plain text held as UTF-8: it offers what QMimeData::setText offers
// ("text/plain": the same UTF-8 bytes to other programs, the same QString to text()), but a QString
// is made only when one is asked for. A copied result of a million rows is about 140 MB as UTF-8
// and twice that as a QString held for as long as it stays on the clipboard.
class TUtf8TextMimeData : public QMimeData {
  Q_OBJECT

 public:
  explicit TUtf8TextMimeData(QByteArray utf8) : utf8_(std::move(utf8)) {}

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  QByteArray utf8_;
};

}  // namespace kvt
