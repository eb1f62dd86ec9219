#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kvt {

// The value of an item "name=value" of a connection string, the name compared without regard to
// letter case; "" when absent. Items are split at every ";" and every double quote, so the
// driver settings inside a quoted "Extended Properties" value are items of their own.
QString DataSourceItem(const QString& connectionString, const QString& name);

// Opens a temporary connection with the string and closes it again (no dialect statements are
// run: only whether the database can be reached). Throws TDbError with the provider's message.
// Waits for the connect (at most about the string's Timeout): the dialogs call it on a worker.
void TestConnectionString(const QString& connectionString);

// Base of the dialogs that build a connection string from a few fields: "Test" tries the string
// and reports the outcome; "OK" closes only when the string connects (unless the dialog says
// otherwise); "Cancel" closes without a result. Subclasses add their fields to fields() and
// call LocalizeForm at the end of their constructor. User-interface thread only.
class TDataSourceDialog : public QDialog {
  Q_OBJECT

 public:
  // The connection string the fields make now.
  virtual QString ConnectionString() const = 0;

  void btTestClick();
  void btOKClick();

 protected:
  explicit TDataSourceDialog(QWidget* parent);

  QFormLayout* fields() const { return fields_; }
  QVBoxLayout* mainLayout() const { return layout_; }
  // A field with its label, both named so the language file finds them.
  void addField(const char* labelName, const QString& label, QWidget* field);
  // A file name field with a browse button ("btBrowse") that runs browse.
  void addFileField(const char* labelName, const QString& label, QLineEdit* field,
                    std::function<void()> browse);
  // Takes "sConnectSuccessfully" and "sTestTitle" from the language file.
  void localizeTestTexts();
  void setTestsOnOK(bool testsOnOK) { testsOnOK_ = testsOnOK; }

 private:
  // The provider's message, or "" when the string connects. The connect runs on a worker thread
  // behind the busy dialog, so a server that does not answer freezes nothing.
  QString tryConnection();

  QVBoxLayout* layout_ = nullptr;
  QFormLayout* fields_ = nullptr;
  bool testsOnOK_ = true;
  QString sConnectSuccessfully = QStringLiteral("Connection completed succesfully.");
  QString sTestTitle = QStringLiteral("Test connection");
};

}  // namespace kvt
