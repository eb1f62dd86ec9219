#pragma once

#include <QDialog>

#include "db/connection.h"

class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace kvt {

// Everything the four log tables hold about one message ID, one page per table: the server
// session that received it, the latest client session that sent it on, the anti-spam decision
// and the anti-virus findings, each with its decoded log. Pages without rows are hidden.
// User-interface thread only.
class Tfrm_MessageDetail : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_MessageDetail(QWidget* owner = nullptr);

  // Reads the four tables for the message ID in the background; the pages show when the last
  // read has arrived (Loaded). An error is shown in the error box and closes the window.
  void Load(const QString& messageID);
  bool Loaded() const { return loaded_; }
  // The text "Copy to clipboard" puts on the clipboard.
  QString ClipboardText() const;
  void btCopyToClipboardClick();

  // Visible pages, in page order.
  QList<QWidget*> visiblePages() const;

  QTabWidget* pc;
  QWidget* tsSMTPSS;
  QWidget* tsSMTPCS;
  QWidget* tsAS;
  QWidget* tsAV;
  QTableWidget* lstSMTPSS;
  QTableWidget* lstSMTPCS;
  QTableWidget* lstAS;
  QTableWidget* grdAV;
  QPlainTextEdit* memSMTPSS;
  QPlainTextEdit* memSMTPCS;
  QPlainTextEdit* memAS;
  QPlainTextEdit* memAV;
  QPushButton* btClose;
  QPushButton* btCopyToClipboard;

 private:
  QWidget* addPage(const char* name, const QString& caption, QTableWidget*& list, const char* listName,
                   QPlainTextEdit*& memo, const char* memoName, const QStringList& headings);
  // The first row of a result into a key/value list and its log into the memo; false when there
  // is no row.
  bool fillPage(const TQueryResult& result, QTableWidget* list, QPlainTextEdit* memo, const QString& logColumn);
  void fillVirusPage(const TQueryResult& viruses);
  QString pageText(QWidget* page) const;

  QString messageID_;
  QString captionPrefix_;
  QString noneText_;
  bool loaded_ = false;
  bool failed_ = false;
};

// Shows the detail of a message modally over owner; its pages fill in as the reads arrive.
void ShowMessageDetail(QWidget* owner, const QString& messageID);

}  // namespace kvt
