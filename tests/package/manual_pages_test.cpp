// Each option a program's own help lists is described in its manual page, and the page describes
// no option the program has dropped.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "tests/package/installed_package.h"
#include "tests/support/private_user_home.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::RunProcess;
using testing::TInstalledPackage;

// The options that start the lines of a help text: " -c<filename>  : ..." or "  -h, --help  ...".
QSet<QString> HelpOptions(const QString& help) {
  QSet<QString> options;
  const QRegularExpression line("^\\s+(-[^\\s<\",]+(?:, -[^\\s<\",]+)*)", QRegularExpression::MultilineOption);
  for (auto match = line.globalMatch(help); match.hasNext();)
    for (const QString& option : match.next().captured(1).split(", ")) options << option;
  return options;
}

// The options named by the tags (the line after each .TP) of the page's OPTIONS section.
QSet<QString> PageOptions(const QString& page) {
  QSet<QString> options;
  const QStringList lines = page.split('\n');
  bool inOptions = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].startsWith(".SH ")) inOptions = lines[i] == ".SH OPTIONS";
    if (!inOptions || lines[i] != ".TP" || i + 1 >= lines.size()) continue;
    QString tag = lines[i + 1];
    tag.replace("\\-", "-").remove(QRegularExpression("^\\.[A-Z]+\\s*")).remove('"');
    for (const QString& word : tag.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts))
      if (word.startsWith('-')) options << word;
  }
  return options;
}

std::string Sorted(const QSet<QString>& set) {
  QStringList list(set.begin(), set.end());
  list.sort();
  return list.join(' ').toStdString();
}

TEST(ManualPagesTest, TheHelpAndThePageNameTheSameOptions) {
  const TInstalledPackage& package = TInstalledPackage::Get();
  ASSERT_EQ(package.error, "") << "the package could not be made";
  const struct {
    const char* program;
    QStringList helpArguments;
    // Accepted by the program and described in the page, but not in the usage text it prints.
    QSet<QString> notInHelp;
  } programs[] = {
      {"kvtimp", {}, {"-x"}},  // the usage text is the original's, which never listed -x
      {"kvtreport", {"--help"}, {}},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.program);
    // kvtimp keeps an activity log even of its usage: in a folder of the test's own; and its lock
    // in a home of the test's own, which no other importer of the user holds.
    const testing::TTempDir home;
    const testing::TPrivateUserHome user;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KVT_HOME", QString::fromStdString(home.path().string()));
    user.Apply(env);
    const auto help = RunProcess(package.File(QStringLiteral("usr/bin/") + p.program), p.helpArguments, env);
    ASSERT_EQ(help.exitCode, 0) << help.output.toStdString();
    const auto page = RunProcess(
        "gzip", {"-dc", package.File(QStringLiteral("usr/share/man/man1/%1.1.gz").arg(p.program))});
    ASSERT_EQ(page.exitCode, 0) << page.output.toStdString();

    const QSet<QString> inHelp = HelpOptions(help.output);
    ASSERT_FALSE(inHelp.isEmpty()) << help.output.toStdString();
    EXPECT_EQ(Sorted(PageOptions(page.output)), Sorted(inHelp + p.notInHelp));
  }
}

TEST(ManualPagesTest, PagesFormatWithoutWarnings) {
  const TInstalledPackage& package = TInstalledPackage::Get();
  ASSERT_EQ(package.error, "") << "the package could not be made";
  for (const char* page : {"KVT", "kvtimp", "kvtreport"}) {
    SCOPED_TRACE(page);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MANWIDTH", "80");
    const auto shown = RunProcess(
        "man", {"--warnings", "-l", package.File(QStringLiteral("usr/share/man/man1/%1.1.gz").arg(page))}, env);
    EXPECT_EQ(shown.exitCode, 0) << shown.output.toStdString();
    EXPECT_TRUE(shown.output.contains("NAME")) << shown.output.toStdString();
    EXPECT_FALSE(shown.output.contains("warning")) << shown.output.toStdString();
  }
}

}  // namespace
}  // namespace kvt
