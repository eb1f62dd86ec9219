/*
 * Tests how connection strings are parsed and built. `DataSourceItem` looks up a key in a string,
 * and the MySQL, SQL Server, Access and SQLite source dialogs fill their fields from a string and
 * build one back. `EditDataSource` picks the dialog by SQL syntax, and `Tfrm_ConnectionString`
 * tests a connection, accepts it on OK and masks passwords. The helpers find controls by object
 * name, so a renamed widget fails with the control's name. Dialogs run modally are driven by
 * zero-delay `QTimer` callbacks. The last fixture pairs a temp folder for real SQLite files with a
 * message recorder.
 */
#include "app/import/data_source_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>

#include "core/log_file.h"
#include "tests/app/dialog_message_recorder.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// Looks a child control up by object name and type. It throws `std::runtime_error` naming the
// control when none matches, so a renamed widget fails the test with that name.
template <typename T>
T& Control(QWidget& dialog, const char* name) {
  T* control = dialog.findChild<T*>(name);
  if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return *control;
}
// Current text of the named line edit.
QString Text(QWidget& dialog, const char* name) { return Control<QLineEdit>(dialog, name).text(); }
// Sets the named line edit's text as if typed.
void Type(QWidget& dialog, const char* name, const QString& text) {
  Control<QLineEdit>(dialog, name).setText(text);
}

// Keys match without regard to case and include those inside the quoted Extended Properties. `pwd`
// gives `se=cret`, so only the first '=' splits key from value. `Extended Properties` itself gives
// an empty value, as does the absent `host`.
TEST(DataSourceItemTest, ItemsSplitAtSemicolonsAndQuotes) {
  const QString mysql =
      "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver={MySQL ODBC 3.51 "
      "Driver};Server=db.example;Port=3307;Database=logs;UID=kvt;PWD=se=cret;Option=2051\"";
  struct Case {
    const char* name;
    QString expected;
  } const cases[] = {
      {"server", "db.example"},
      {"SERVER", "db.example"},
      {"port", "3307"},
      {"uid", "kvt"},
      {"pwd", "se=cret"},
      {"option", "2051"},
      {"Provider", "MSDASQL.1"},
      {"Persist Security Info", "False"},
      {"Extended Properties", ""},
      {"host", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(DataSourceItem(mysql, test.name), test.expected);
  }
}

TEST(MySQLSourceDialogTest, AnEmptyStringShowsPort3306AndEmptyFields) {
  Tfrm_DSNMySQL dialog("");
  EXPECT_EQ(dialog.windowTitle(), "DSN MySQL");
  // An empty string gives the port 3306 rather than 0, and every text field starts empty.
  EXPECT_EQ(Control<QSpinBox>(dialog, "txtPort").value(), 3306);
  for (const char* field : {"txtHost", "txtDatabase", "txtUser", "txtPassword"})
    EXPECT_EQ(Text(dialog, field), "");
  // The password field must echo masked characters.
  EXPECT_EQ(Control<QLineEdit>(dialog, "txtPassword").echoMode(), QLineEdit::Password);
}

TEST(MySQLSourceDialogTest, BuildsTheDriverStringAndReadsItBack) {
  Tfrm_DSNMySQL dialog("");
  Type(dialog, "txtHost", "db.example");
  Control<QSpinBox>(dialog, "txtPort").setValue(3307);
  Type(dialog, "txtDatabase", "logs");
  Type(dialog, "txtUser", "kvt");
  Type(dialog, "txtPassword", "secret");
  const QString built = dialog.ConnectionString();
  // The fields go into the Extended Properties of an MSDASQL.1 string for the MySQL ODBC driver,
  // followed by `Option=2051`.
  EXPECT_EQ(built,
            "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver={MySQL ODBC 3.51 "
            "Driver};Server=db.example;Port=3307;Database=logs;UID=kvt;PWD=secret;Option=2051\"");

  Tfrm_DSNMySQL reopened(built);
  EXPECT_EQ(Text(reopened, "txtHost"), "db.example");
  EXPECT_EQ(Control<QSpinBox>(reopened, "txtPort").value(), 3307);
  EXPECT_EQ(Text(reopened, "txtDatabase"), "logs");
  EXPECT_EQ(Text(reopened, "txtUser"), "kvt");
  EXPECT_EQ(Text(reopened, "txtPassword"), "secret");
  // Reading a built string and building again must give the same text.
  EXPECT_EQ(reopened.ConnectionString(), built);
}

TEST(MSSQLSourceDialogTest, AnEmptyStringMeansWindowsAuthentication) {
  Tfrm_DSNMsSQL dialog("");
  EXPECT_EQ(dialog.windowTitle(), "DSN MSSQLServer");
  // With no string, Windows authentication is ticked and the user and password fields are
  // disabled; unticking enables both.
  EXPECT_TRUE(Control<QCheckBox>(dialog, "chkWindowsAuthentication").isChecked());
  EXPECT_FALSE(Control<QLineEdit>(dialog, "txtUser").isEnabled());
  EXPECT_FALSE(Control<QLineEdit>(dialog, "txtPassword").isEnabled());
  Control<QCheckBox>(dialog, "chkWindowsAuthentication").setChecked(false);
  EXPECT_TRUE(Control<QLineEdit>(dialog, "txtUser").isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(dialog, "txtPassword").isEnabled());
}

TEST(MSSQLSourceDialogTest, ReadsBackBothAuthenticationsButNeverThePassword) {
  struct Case {
    const char* name;
    bool windows;
    QString expected;
  } const cases[] = {
      {"SQL Server authentication", false,
       "Provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=logs;Data Source=sql01;User ID=kvt;"
       "Password=secret;"},
      {"Windows authentication", true,
       "Provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=logs;Data Source=sql01;Integrated "
       "Security=SSPI;Persist Security Info=False;"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Tfrm_DSNMsSQL dialog("");
    Type(dialog, "txtHost", "sql01");
    Type(dialog, "txtDatabase", "logs");
    Control<QCheckBox>(dialog, "chkWindowsAuthentication").setChecked(test.windows);
    Type(dialog, "txtUser", "kvt");
    Type(dialog, "txtPassword", "secret");
    EXPECT_EQ(dialog.ConnectionString(), test.expected);

    Tfrm_DSNMsSQL reopened(test.expected);
    EXPECT_EQ(Text(reopened, "txtHost"), "sql01");
    EXPECT_EQ(Text(reopened, "txtDatabase"), "logs");
    EXPECT_EQ(Control<QCheckBox>(reopened, "chkWindowsAuthentication").isChecked(), test.windows);
    EXPECT_EQ(Control<QLineEdit>(reopened, "txtUser").isEnabled(), !test.windows);
    // The user comes back only for SQL Server authentication.
    EXPECT_EQ(Text(reopened, "txtUser"), test.windows ? "" : "kvt");
    // The password field is empty after reopening in both cases, even though the SQL Server string
    // holds one.
    EXPECT_EQ(Text(reopened, "txtPassword"), "");
  }
}

TEST(MSAccessSourceDialogTest, BuildsTheJetStringAndReadsItBack) {
  Tfrm_DSNMSAccess dialog("");
  Type(dialog, "txtFileName", "/data/kvt.mdb");
  const QString built = dialog.ConnectionString();
  // Access strings use the Jet 4.0 provider with the file as `Data Source`.
  EXPECT_EQ(built, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/kvt.mdb;Persist Security Info=False");
  Tfrm_DSNMSAccess reopened(built);
  EXPECT_EQ(Text(reopened, "txtFileName"), "/data/kvt.mdb");
}

TEST(SQLiteSourceDialogTest, DefaultsToTheDataFolderAndReadsItsStringBack) {
  Tfrm_DSNSQLite empty("");
  // An empty string defaults the file to `kvt.db` appended to `DataFolder()`.
  EXPECT_EQ(Text(empty, "txtFileName"), QString::fromStdString(DataFolder()) + "kvt.db");

  Tfrm_DSNSQLite dialog("Provider=SQLite;Data Source=/srv/kvt/logs.db");
  EXPECT_EQ(Text(dialog, "txtFileName"), "/srv/kvt/logs.db");
  // A given string is read into the file field and rebuilt unchanged.
  EXPECT_EQ(dialog.ConnectionString(), "Provider=SQLite;Data Source=/srv/kvt/logs.db");
}

TEST(EditDataSourceTest, OpensTheDialogOfTheSyntax) {
  struct Case {
    TSQLSyntax syntax;
    const char* dialogClass;
  } const cases[] = {{ssMySQL, "kvt::Tfrm_DSNMySQL"},
                     {ssMSAccess, "kvt::Tfrm_DSNMSAccess"},
                     {ssMSSQLServer, "kvt::Tfrm_DSNMsSQL"},
                     {ssSQLite, "kvt::Tfrm_DSNSQLite"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.dialogClass);
    QString shown;
    // Records the class name of the dialog `EditDataSource` opened, then closes it, which must
    // make the call return false.
    QTimer::singleShot(0, [&shown] {
      QWidget* dialog = QApplication::activeModalWidget();
      shown = dialog->metaObject()->className();
      dialog->close();
    });
    QString text = "unchanged";
    EXPECT_FALSE(EditDataSource(nullptr, test.syntax, text));
    EXPECT_EQ(shown, test.dialogClass);
    // Closing the dialog leaves the caller's text untouched.
    EXPECT_EQ(text, "unchanged");
  }
}

// Test and OK against a real SQLite file.
class DataSourceTestingTest : public ::testing::Test {
 protected:
  // Holds the SQLite files the tests connect to.
  testing::TTempDir folder;
  testing::TDialogMessageRecorder recorder;
};

TEST_F(DataSourceTestingTest, OKClosesOnlyOnAStringThatConnects) {
  // The folder `missing` does not exist, so connecting to this file fails.
  const QString missingFolder = QString::fromStdString(folder.file("missing/kvt.db"));
  Tfrm_DSNSQLite dialog("Provider=SQLite;Data Source=" + missingFolder);
  dialog.show();
  dialog.btOKClick();
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].icon, QMessageBox::Critical);
  // The failure shows one Critical message naming the file path.
  EXPECT_TRUE(recorder.messages[0].text.contains(missingFolder)) << recorder.messages[0].text.toStdString();
  // A failed OK keeps the dialog open.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone before the message";

  // A file in the existing temp folder connects.
  Type(dialog, "txtFileName", QString::fromStdString(folder.file("kvt.db")));
  dialog.btOKClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Still one message: a successful OK closes the dialog without adding another box.
  EXPECT_EQ(recorder.messages.size(), 1u);
}

TEST_F(DataSourceTestingTest, TestReportsSuccessOrTheProvidersMessage) {
  struct Case {
    const char* name;
    QString connectionString;
    QMessageBox::Icon icon;
    // Only the message's start is compared, because the rest comes from the provider or driver.
    QString message;  // the start of it
  } const cases[] = {
      {"a SQLite file", "Provider=SQLite;Data Source=" + QString::fromStdString(folder.file("test.db")),
       QMessageBox::Information, "Connection completed succesfully."},
      {"an unknown provider", "Provider=Nothing.1;Data Source=x", QMessageBox::Critical,
       "Database provider \"Nothing.1\" is not supported here."},
      {"Windows authentication", "Provider=SQLOLEDB.1;Data Source=sql01;Integrated Security=SSPI;",
       QMessageBox::Critical, "Windows authentication (Integrated Security)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    recorder.messages.clear();
    Tfrm_ConnectionString dialog(test.connectionString);
    dialog.btTestClick();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].icon, test.icon);
    EXPECT_TRUE(recorder.messages[0].text.startsWith(test.message))
        << recorder.messages[0].text.toStdString();
    if (test.icon == QMessageBox::Information) {
      // Only a successful test has its caption checked.
      EXPECT_EQ(recorder.messages[0].caption, "Test connection");
    }
  }
}

TEST_F(DataSourceTestingTest, TheConnectionStringDialogMasksThePassword) {
  const QString withPassword =
      "Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};Server=h;UID=u;PWD=secret\"";
  Tfrm_ConnectionString dialog(withPassword);
  auto& editor = Control<QPlainTextEdit>(dialog, "memConnectionString");
  auto& showPassword = Control<QCheckBox>(dialog, "chkShowPassword");
  // While masked, the editor hides the password and is read-only, but `ConnectionString` still
  // returns the full string.
  EXPECT_FALSE(editor.toPlainText().contains("secret"));
  EXPECT_TRUE(editor.isReadOnly());
  EXPECT_EQ(dialog.ConnectionString(), withPassword);

  showPassword.setChecked(true);
  // Showing the password puts the full string in the editor and makes it editable.
  EXPECT_EQ(editor.toPlainText(), withPassword);
  EXPECT_FALSE(editor.isReadOnly());
  editor.setPlainText(QString(withPassword).replace("secret", "changed"));
  showPassword.setChecked(false);
  // Masking again hides the edited password, while `ConnectionString` keeps the edit.
  EXPECT_FALSE(editor.toPlainText().contains("changed"));
  EXPECT_EQ(dialog.ConnectionString(), QString(withPassword).replace("secret", "changed"));

  Tfrm_ConnectionString plain("Provider=SQLite;Data Source=/tmp/x.db");
  // A string with no password is not masked, so the editor is editable at once.
  EXPECT_FALSE(Control<QPlainTextEdit>(plain, "memConnectionString").isReadOnly())
      << "nothing to hide: editable at once";
}

TEST_F(DataSourceTestingTest, CancellingTheConnectionStringDialogKeepsTheString) {
  // Edits the text, then closes the dialog without OK, so the original string must come back.
  QTimer::singleShot(0, [] {
    auto* dialog = QApplication::activeModalWidget();
    Control<QPlainTextEdit>(*dialog, "memConnectionString").setPlainText("Provider=SQLite;Data Source=/x.db");
    dialog->close();
  });
  EXPECT_EQ(EditConnectionString(nullptr, "Provider=SQLite;Data Source=/kvt.db"),
            "Provider=SQLite;Data Source=/kvt.db");

  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<Tfrm_ConnectionString*>(QApplication::activeModalWidget());
    Control<QPlainTextEdit>(*dialog, "memConnectionString")
        .setPlainText("Provider=SQLite;\nData Source=/x.db ");
    dialog->btOKClick();
  });
  EXPECT_EQ(EditConnectionString(nullptr, "Provider=SQLite;Data Source=/kvt.db"),
            "Provider=SQLite;Data Source=/x.db")
      << "OK gives the edited string on one line, untested";
}

}  // namespace
}  // namespace kvt
