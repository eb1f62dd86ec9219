/*
 * Checks that connection passwords given on the command line are masked in place and that a
 * connection string can be read from a one-line file. HideConnectionPasswords rewrites the argv
 * bytes without changing any length, which Hidden observes by handing it pointers into its own
 * strings. ReadConnectionStringFile trims the line and throws TError for a missing, blank or
 * multi-line file, naming the option in the message.
 */
#include "db/command_line_secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kvt_error.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// The arguments as a program gets them: writable bytes, argv[0] first.
std::vector<std::string> Hidden(std::vector<std::string> arguments) {
  // The pointers point into arguments, so writes through argv show up in the returned strings;
  // arguments must not be resized while argv is in use.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  HideConnectionPasswords(int(argv.size()), argv.data());
  return arguments;
}

// Each byte of a password value becomes "x": keys match in any case with blanks around "=", a
// braced value is masked with its braces, and "pässword" gives 9 x for its 9 UTF-8 bytes.
TEST(CommandLineSecretsTest, PasswordValuesAreOverwrittenInPlace) {
  const struct {
    const char* name;
    std::string argument;
    std::string shown;
  } cases[] = {
      {"a --dsn value", "Provider=MSDASQL.1;UID=kvt;PWD=s3cret;Option=3", "Provider=MSDASQL.1;UID=kvt;PWD=xxxxxx;Option=3"},
      {"--dsn=", "--dsn=Provider=SQLOLEDB.1;User ID=sa;Password=pa;Data Source=db",
       "--dsn=Provider=SQLOLEDB.1;User ID=sa;Password=xx;Data Source=db"},
      {"kvtimp's -d", "-dsnProvider=MSDASQL.1;pwd = top ;UID=a", "-dsnProvider=MSDASQL.1;pwd = xxxx;UID=a"},
      {"nested in Extended Properties",
       "Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB};Server=db;PWD={a;b};Option=2\"",
       "Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB};Server=db;PWD=xxxxx;Option=2\""},
      {"a doubled quote in the nested value hides it whole",
       "Extended Properties=\"Driver=x;Description=\"\"a\"\";PWD=p\";UID=u",
       "Extended Properties=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx;UID=u"},
      {"UTF-8 before the password", "Data Source=Zürich;PWD=pässword", "Data Source=Zürich;PWD=xxxxxxxxx"},
      {"not UTF-8", "Data Source=Z\xfcrich;PWD=p;UID=u", "Data Source=Z\xfcrich;PWD=x;UID=u"},
      {"a driver's name is a name, whatever it holds", "Driver=a=PWD=b;PWD=c", "Driver=a=PWD=b;PWD=x"},
      {"no password", "Provider=SQLite;Data Source=/var/lib/kvt/kvt.db", "Provider=SQLite;Data Source=/var/lib/kvt/kvt.db"},
      {"an empty password", "PWD=;UID=a", "PWD=;UID=a"},
      {"another option", "--format", "--format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // argv[0] holds "PWD=" yet must stay unchanged, since the program name is not scanned.
    const std::vector<std::string> shown = Hidden({"--program-PWD=x", c.argument});
    EXPECT_EQ(shown[0], "--program-PWD=x") << "the program's name stays";
    EXPECT_EQ(shown[1], c.shown);
    // Masking never changes the length, so nothing behind the password shifts.
    EXPECT_EQ(shown[1].size(), c.argument.size());
  }
}

// Blanks and line breaks around the single line are trimmed, and a trailing empty line does not
// count as a second line.
TEST(CommandLineSecretsTest, TheConnectionStringFileHoldsOneLine) {
  testing::TTempDir dir;
  EXPECT_EQ(ReadConnectionStringFile(QString::fromStdString(dir.write("dsn", "  Provider=SQLite;PWD=a b \r\n\n")),
                                     "--dsn-file"),
            "Provider=SQLite;PWD=a b");
  // Only a fragment of each message is matched, so the temporary path inside it need not be known.
  const struct {
    const char* name;
    std::string file;
    const char* message;
  } failures[] = {
      {"missing", dir.file("none"), "--dsn-file: cannot read \""},
      {"empty", dir.write("empty", " \n"), "--dsn-file: \"" },
      {"two lines", dir.write("two", "DSN=a\nDSN=b\n"), "holds more than one line"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    try {
      ReadConnectionStringFile(QString::fromStdString(f.file), "--dsn-file");
      ADD_FAILURE() << "no error";
    } catch (const TError& e) {
      EXPECT_NE(std::string(e.what()).find(f.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace kvt
