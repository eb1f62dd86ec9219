// The package as Debian's tools see it: lintian, the control fields, what it installs, and the
// validators of the desktop entry, the metainfo and the timer units.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <iostream>

#include "tests/package/installed_package.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::RunProcess;
using testing::TInstalledPackage;
using testing::TProcessResult;

// Every test reads the package that TInstalledPackage::Get() returns; SetUp stops a test at once
// when making it gave an error, so no tool runs against a package that is not there.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(package().error, "") << "the package could not be made"; }
  static const TInstalledPackage& package() { return TInstalledPackage::Get(); }

  static QString controlField(const QString& field) {
    // dpkg-deb -f prints one control field; trimming drops its line end, so the values compare
    // bare.
    return RunProcess("dpkg-deb", {"-f", package().debFile, field}).output.trimmed();
  }
};

TEST_F(PackageTest, LintianReportsNoError) {
  // A display limit of 0 lifts lintian's cap on repeated tags, so every error line is printed and
  // counted.
  const TProcessResult lintian = RunProcess("lintian", {"--tag-display-limit", "0", package().debFile});
  ASSERT_TRUE(lintian.finished) << lintian.output.toStdString();
  std::cout << "lintian:\n" << lintian.output.toStdString() << std::endl;
  // Only lines starting with "E: " fail the test; warnings and other tags are printed above but
  // allowed.
  const QStringList errors = lintian.Lines().filter(QRegularExpression("^E: "));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PackageTest, ControlFieldsNameTheLibrariesAndTheDatabaseDrivers) {
  EXPECT_EQ(controlField("Package"), "kvt");
  // The package version must equal the project version the build defines.
  EXPECT_EQ(controlField("Version"), KVT_PROJECT_VERSION);
  const QString depends = controlField("Depends");
  std::cout << "Depends: " << depends.toStdString() << std::endl;
  const struct {
    const char* field;
    const char* package;
  } expected[] = {
      // found by shlibdeps in the programs
      {"Depends", "libqt6widgets6"},
      {"Depends", "libqt6charts6"},
      {"Depends", "libqscintilla2-qt6-15"},
      {"Depends", "libsqlite3-0"},
      {"Depends", "libzip4"},
      {"Depends", "libcurl4"},
      {"Depends", "libdeflate0"},
      // plug-ins, named by hand
      {"Depends", "libqt6sql6-sqlite"},
      {"Depends", "libqt6sql6-mysql"},
      {"Depends", "qt6-qpa-plugins"},
      {"Recommends", "libqt6sql6-odbc"},
      {"Recommends", "odbc-mariadb"},
      {"Suggests", "mariadb-server"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(std::string(e.field) + ": " + e.package);
    // Each name must be a whole entry of the comma-separated list: after the start or ", ", then "
    // (" of a version constraint, a comma or the end. So "libzip4 (>= 1.7)" matches libzip4, while
    // a search for libqt6sql6 would not match libqt6sql6-sqlite; escaping keeps dots and pluses in
    // names literal.
    const QRegularExpression entry(QStringLiteral("(^|, )%1( \\(|,|$)").arg(QRegularExpression::escape(e.package)));
    EXPECT_TRUE(controlField(e.field).contains(entry)) << controlField(e.field).toStdString();
  }
}

TEST_F(PackageTest, InstallsTheProgramsAndTheirFilesAndNothingElse) {
  const QStringList files = package().Files();
  const char* const required[] = {
      "usr/bin/KVT",
      "usr/bin/kvtimp",
      "usr/bin/kvtreport",
      "usr/share/kvt/reports.xml",
      "usr/share/kvt/kvt.cfg",
      "usr/share/kvt/help/index.html",
      "usr/share/applications/kvt.desktop",
      "usr/share/icons/hicolor/scalable/apps/kvt.svg",
      "usr/share/icons/hicolor/48x48/apps/kvt.png",
      "usr/share/metainfo/com.tavelin.kvt.metainfo.xml",
      "usr/share/man/man1/KVT.1.gz",
      "usr/share/man/man1/kvtimp.1.gz",
      "usr/share/man/man1/kvtreport.1.gz",
      "usr/lib/systemd/system/kvtimp@.service",
      "usr/lib/systemd/system/kvtimp@.timer",
      "usr/lib/systemd/user/kvtimp@.service",
      "usr/lib/systemd/user/kvtimp@.timer",
      "usr/share/doc/kvt/copyright",
      "usr/share/doc/kvt/changelog.gz",
  };
  // Each required file is checked on its own, so a failure names every missing one.
  for (const char* file : required) EXPECT_TRUE(files.contains(file)) << "missing " << file;

  // Every alternative sits after "^usr/"; those ending in $ allow one exact file, the others allow
  // anything starting with that prefix. So usr/share/kvt/help/style.css passes,
  // usr/share/applications/other.desktop fails, and usr/lib/systemd/user/kvtimp@.timer passes.
  const QRegularExpression allowedPlaces(
      "^usr/(bin/(KVT|kvtimp|kvtreport)|share/kvt/|share/applications/kvt\\.desktop$|share/icons/hicolor/"
      "[^/]+/apps/kvt\\.(svg|png)$|share/metainfo/|share/man/man1/|lib/systemd/(system|user)/kvtimp@\\."
      "|share/doc/kvt/)");
  // Every installed path must match, so a new file needs its place added above.
  for (const QString& file : files) EXPECT_TRUE(file.contains(allowedPlaces)) << "unexpected " << file.toStdString();
}

TEST_F(PackageTest, DesktopEntryAndMetainfoPassTheirValidators) {
  const QString desktop = package().File("usr/share/applications/kvt.desktop");
  const TProcessResult entry = RunProcess("desktop-file-validate", {desktop});
  EXPECT_EQ(entry.exitCode, 0) << entry.output.toStdString();
  // The output is checked as well as the exit code, so a printed warning fails even when the
  // validator exits 0.
  EXPECT_FALSE(entry.output.contains(QRegularExpression("(error|warning):"))) << entry.output.toStdString();

  QFile file(desktop);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // With MultilineOption ^ and $ match at each line, so Exec and Icon must be lines holding
  // exactly these values; "Exec=KVT %F" would fail.
  EXPECT_TRUE(text.contains(QRegularExpression("^Exec=KVT$", QRegularExpression::MultilineOption)));
  EXPECT_TRUE(text.contains(QRegularExpression("^Icon=kvt$", QRegularExpression::MultilineOption)));

  // --no-net keeps appstreamcli from checking anything over the network, so the result depends on
  // the file alone.
  const TProcessResult metainfo = RunProcess(
      "appstreamcli", {"validate", "--no-net", package().File("usr/share/metainfo/com.tavelin.kvt.metainfo.xml")});
  EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();
}

// systemd-analyze checks that the program and the manual page a unit names exist on this machine
// (a program without a folder in /usr/bin and the like), so the copies it reads name the unpacked
// program and it finds the unpacked pages.
TEST_F(PackageTest, TimerUnitsPassSystemdAnalyzeVerify) {
  testing::TTempDir work;
  const QString runtime = QString::fromStdString(work.file("runtime"));
  QDir().mkpath(runtime);
  // The runtime directory is owner-only, as the XDG base directory rules require of one.
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("MANPATH", package().File("usr/share/man"));
  environment.insert("XDG_RUNTIME_DIR", runtime);  // the user manager's checks need one
  // Each scope gets its own folder of copies and one systemd-analyze run; the user run adds --user
  // in front of verify.
  for (const QString scope : {"system", "user"}) {
    SCOPED_TRACE(scope.toStdString());
    const QString folder = QString::fromStdString(work.file(scope.toStdString()));
    QDir().mkpath(folder);
    QStringList units;
    for (const QString name : {"kvtimp@.service", "kvtimp@.timer"}) {
      QFile installed(package().File("usr/lib/systemd/" + scope + '/' + name));
      ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << name.toStdString();
      QString text = QString::fromUtf8(installed.readAll());
      // Only "ExecStart=kvtimp " is rewritten: the bare program name becomes the unpacked binary's
      // absolute path and its arguments stay, so "kvtimp -c/etc/kvt/%i.cfg" becomes
      // ".../usr/bin/kvtimp -c/etc/kvt/%i.cfg"; text without that prefix, such as the timer's, is
      // copied unchanged.
      text.replace("ExecStart=kvtimp ", "ExecStart=" + package().File("usr/bin/kvtimp") + ' ');
      // The copies keep the installed file names, which systemd-analyze takes as the unit names.
      QFile copy(folder + '/' + name);
      ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
      copy.write(text.toUtf8());
      units << copy.fileName();
    }
    QStringList arguments{"verify"};
    if (scope == "user") arguments.prepend("--user");
    const TProcessResult verify = RunProcess("systemd-analyze", arguments + units, environment);
    EXPECT_EQ(verify.exitCode, 0) << verify.output.toStdString();
    // Unknown keys and bad values are only reported, so any message is a failure.
    EXPECT_EQ(verify.output.trimmed(), "");
  }
}

}  // namespace
}  // namespace kvt
