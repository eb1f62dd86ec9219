/*
 * Checks TWhoIsServices: it reads [IPWHOIS] and [DOMAINWHOIS] sections into record lists, builds
 * lookup URLs by putting values in place of $VAR$, starts telnet in a terminal, and queries WhoIs
 * servers over TCP. The fixture replaces the URL opener and program starter with recorders, so
 * each test compares the recorded lists. Every host value passes one check that fails with
 * "Invalid host name" before anything is opened, started or connected.
 */
#include "app/shell/whois_services.h"

#include <gtest/gtest.h>

#include "core/kvt_error.h"
#include "tests/app/one_request_server.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TOneRequestServer;

// Services whose opened URLs and started programs are recorded instead of reaching the desktop.
class WhoIsServicesTest : public ::testing::Test {
 protected:
  // Both recorders return true, so the services treat each call as successful; the terminal
  // program is "terminal", so every recorded start begins with it.
  void SetUp() override {
    services.SetUrlOpener([this](const QUrl& url) {
      opened.append(url.toString(QUrl::FullyEncoded));
      return true;
    });
    services.SetProgramStarter([this](const QString& program, const QStringList& arguments) {
      started.append(program);
      started.append(arguments);
      return true;
    });
    services.SetTerminalProgram("terminal");
  }

  TWhoIsServices services;
  QStringList opened;
  QStringList started;
};

// Returns the TError message, or "(no error)" when the action does not throw; exceptions of other
// types are not caught.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TError& e) {
    return e.what();
  }
  return "(no error)";
}

// Keys match in any case, and values are trimmed (" name = RIPE NCC " gives "RIPE NCC"). Lines
// before the first header and lines starting with ';', even indented, are skipped. Each header
// starts a new record, even a repeated one. A last line with no line end is still read, and fields
// that are not given stay empty.
TEST_F(WhoIsServicesTest, ReadsSectionsOfBothKindsIgnoringCaseOfKeysAndLinesBeforeTheFirstSection) {
  services.LoadConfigText(
      "NAME=before any section\r\n"
      "; comment\r\n"
      "[IpWhoIs]\r\n"
      " name = RIPE NCC \r\n"
      "Url=https://ripe.example/q?s=$VAR$\r\n"
      "WHOIS=whois.ripe.net\r\n"
      "\r\n"
      "  ;Suffix=ignored comment\r\n"
      "[DOMAINWHOIS]\r\n"
      "Name=Com Registry\r\n"
      "URL=https://reg.example/$VAR$\r\n"
      "Suffix=com\r\n"
      "[IPWHOIS]\n"
      "WhoIs=whois.arin.net");
  ASSERT_EQ(services.IPWhoIs.size(), 2);
  EXPECT_EQ(services.IPWhoIs[0].Name, "RIPE NCC");
  EXPECT_EQ(services.IPWhoIs[0].URL, "https://ripe.example/q?s=$VAR$");
  EXPECT_EQ(services.IPWhoIs[0].WhoIs, "whois.ripe.net");
  EXPECT_EQ(services.IPWhoIs[0].Suffix, "");
  EXPECT_EQ(services.IPWhoIs[1].Name, "");
  EXPECT_EQ(services.IPWhoIs[1].WhoIs, "whois.arin.net");
  ASSERT_EQ(services.DomainWhoIs.size(), 1);
  EXPECT_EQ(services.DomainWhoIs[0].Name, "Com Registry");
  EXPECT_EQ(services.DomainWhoIs[0].Suffix, "com");
}

// Reading stops at the first bad line, whose error shows the whole line with its leading spaces.
// Records read before it stay, so only "First" exists. A line with no '=' is rejected the same
// way.
TEST_F(WhoIsServicesTest, AnUnsupportedKeyFailsWithTheWholeLineAndKeepsWhatWasRead) {
  EXPECT_EQ(
      errorOf([&] { services.LoadConfigText("[IPWHOIS]\r\nName=First\r\n  Port = 43\r\nName=Second\r\n"); }),
      "Unsupported configuration:   Port = 43");
  ASSERT_EQ(services.IPWhoIs.size(), 1);
  EXPECT_EQ(services.IPWhoIs[0].Name, "First");

  EXPECT_EQ(errorOf([&] { services.LoadConfigText("[DOMAINWHOIS]\nwhois.example\n"); }),
            "Unsupported configuration: whois.example");
}

TEST_F(WhoIsServicesTest, TheFileIsAnsiTextWithAnyLineEnd) {
  testing::TTempDir dir;
  // Latin-1 bytes; CR LF, a lone CR and a lone LF end lines.
  const std::string file = dir.write("kvt.cfg",
                                     "[IPWHOIS]\r\nName=R\xe9seau IP Europ\xe9" "en\rWhoIs=whois.ripe.net\n"
                                     "[DOMAINWHOIS]\rName=Registre fran\xe7" "ais\rSuffix=fr\r");
  services.LoadConfig(QString::fromStdString(file));
  ASSERT_EQ(services.IPWhoIs.size(), 1);
  EXPECT_EQ(services.IPWhoIs[0].Name, QString::fromUtf8("R\xc3\xa9seau IP Europ\xc3\xa9" "en"));
  EXPECT_EQ(services.IPWhoIs[0].WhoIs, "whois.ripe.net");
  ASSERT_EQ(services.DomainWhoIs.size(), 1);
  EXPECT_EQ(services.DomainWhoIs[0].Name, QString::fromUtf8("Registre fran\xc3\xa7" "ais"));
  EXPECT_EQ(services.DomainWhoIs[0].Suffix, "fr");
}

// Every IP service in the shipped file must name a WhoIs server, because a query connects to that
// server.
TEST_F(WhoIsServicesTest, TheShippedConfigurationLoads) {
  services.LoadConfig(KVT_SOURCE_DIR "/data/kvt.cfg");
  EXPECT_GE(services.IPWhoIs.size(), 3);
  EXPECT_GE(services.DomainWhoIs.size(), 1);
  for (const TWhoIsRec& service : services.IPWhoIs)
    EXPECT_FALSE(service.WhoIs.isEmpty()) << service.Name.toStdString();
}

TEST_F(WhoIsServicesTest, AMissingFileFails) {
  testing::TTempDir dir;
  EXPECT_NE(errorOf([&] { services.LoadConfig(QString::fromStdString(dir.file("kvt.cfg"))); }), "(no error)");
}

// The suffix is compared, case included, with the text after the last dot: ".com" never matches,
// while "com" does. Every $VAR$ is replaced. A name with no dot yields an empty suffix in the
// message, and failed lookups open nothing.
TEST_F(WhoIsServicesTest, DomainPagesAreFoundBySuffixWithTheDotAndTheLetterCase) {
  services.LoadConfigText(
      "[DOMAINWHOIS]\nName=Dotted\nURL=https://dotted.example/$VAR$\nSuffix=.com\n"
      "[DOMAINWHOIS]\nName=Com\nURL=https://whois.example/?d=$VAR$&x=$VAR$\nSuffix=com\n");
  services.OpenDomainWhoIsPage("mail.example.com");
  EXPECT_EQ(opened, QStringList{"https://whois.example/?d=mail.example.com&x=mail.example.com"});

  struct Case {
    const char* domain;
    const char* error;
  } cases[] = {
      {"example.COM", "\".COM\" authority not configured.\nSee \"kvt.cfg\" file."},
      {"example.org", "\".org\" authority not configured.\nSee \"kvt.cfg\" file."},
      {"localhost", "\"\" authority not configured.\nSee \"kvt.cfg\" file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domain);
    EXPECT_EQ(errorOf([&] { services.OpenDomainWhoIsPage(c.domain); }), c.error);
  }
  EXPECT_EQ(opened.size(), 1);
}

// The value is percent-encoded before it replaces $VAR$, so '&', '=', '#' and spaces cannot add
// query parameters. An index past the end of the list fails with its number.
TEST_F(WhoIsServicesTest, ValuesFromLogsStayOneValueInTheUrl) {
  services.LoadConfigText("[IPWHOIS]\nURL=https://ip.example/lookup?q=$VAR$&fmt=html\n");
  services.OpenIPWhoIsPage(0, "192.0.2.1");
  services.OpenIPWhoIsPage(0, "1.2.3.4&fmt=x#frag ment");
  EXPECT_EQ(opened, (QStringList{"https://ip.example/lookup?q=192.0.2.1&fmt=html",
                                 "https://ip.example/lookup?q=1.2.3.4%26fmt%3Dx%23frag%20ment&fmt=html"}));
  EXPECT_EQ(errorOf([&] { services.OpenIPWhoIsPage(1, "192.0.2.1"); }), "List index out of bounds (1)");
}

TEST_F(WhoIsServicesTest, HostAndSitePagesAreHttpUrlsOfTheHost) {
  services.OpenHostPage("mail.example.com");
  services.OpenDomainSite("example.org");
  EXPECT_EQ(opened, (QStringList{"http://mail.example.com", "http://www.example.org"}));
  EXPECT_EQ(errorOf([&] { services.OpenHostPage("evil.example/path?x"); }),
            "Invalid host name: \"evil.example/path?x\"");
  EXPECT_EQ(opened.size(), 2);
}

// The host is trimmed and lowercased, IPv6 addresses pass, and non-ASCII names become their ASCII
// form. The host and the port 25 follow "-e telnet" as separate arguments.
TEST_F(WhoIsServicesTest, TelnetStartsATerminalWithTheHostAsItsOwnArgument) {
  const struct {
    const char* host;
    const char* passed;
  } good[] = {
      {"mail.example.com", "mail.example.com"},
      {" MX1.Example.com ", "mx1.example.com"},
      {"192.0.2.25", "192.0.2.25"},
      {"2001:db8::25", "2001:db8::25"},
      {"b\xc3\xbc" "cher.example", "xn--bcher-kva.example"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.host);
    started.clear();
    services.TelnetSMTP(QString::fromUtf8(c.host));
    EXPECT_EQ(started, (QStringList{"terminal", "-e", "telnet", c.passed, "25"}));
  }
}

TEST_F(WhoIsServicesTest, ABadHostStartsNoProgramAndQueriesNoServer) {
  // The values cover a leading dash, empty or blank text, spaces, path and query characters, a
  // semicolon, a newline, a user part and a port suffix.
  const char* bad[] = {"-lroot", "", "  ", "mail.example.com 25", "evil.example/path?x", "host;id", "a\nb",
                       "user@host", "host:25"};
  for (const char* host : bad) {
    SCOPED_TRACE(host);
    const std::string error = std::string("Invalid host name: \"") + host + "\"";
    EXPECT_EQ(errorOf([&] { services.TelnetSMTP(host); }), error);
    EXPECT_EQ(errorOf([&] { services.OpenHostPage(host); }), error);
    // The only record's server value is the bad host, so QueryWhoIs must refuse it with the same
    // message.
    services.IPWhoIs = {TWhoIsRec{"Bad", "", host, ""}};
    EXPECT_EQ(errorOf([&] { services.QueryWhoIs(0, "192.0.2.1"); }), error);
  }
  EXPECT_TRUE(started.isEmpty());
  EXPECT_TRUE(opened.isEmpty());
}

// SetWhoIsPort points queries at the local test server. The query is sent as the value plus CR LF,
// and the reply is returned whole, exactly as the server sent it before closing.
TEST_F(WhoIsServicesTest, QueryWhoIsSendsTheQueryLineAndReturnsTheAnswerUntilTheServerCloses) {
  TOneRequestServer server("\r\n", QByteArray("% test server\r\ninetnum: 192.0.2.0 - 192.0.2.255\r\n"));
  ASSERT_TRUE(server.listening());
  services.LoadConfigText("[IPWHOIS]\nName=Local\nWhoIs=127.0.0.1\n");
  services.SetWhoIsPort(server.port());
  EXPECT_EQ(services.QueryWhoIs(0, "192.0.2.7"), "% test server\r\ninetnum: 192.0.2.0 - 192.0.2.255\r\n");
  EXPECT_EQ(server.request, "192.0.2.7\r\n");
}

// The last argument is a timeout in milliseconds: 300 is reported as "0.3 seconds". A closed port
// gives an error that mentions "refused"; a server that never answers gives the timeout message.
TEST_F(WhoIsServicesTest, QueryWhoIsFailsWhenTheServerCannotBeReachedOrDoesNotFinish) {
  const std::string refused =
      errorOf([] { WhoIsQuery("127.0.0.1", testing::ClosedLoopbackPort(), "x", 5000); });
  EXPECT_NE(refused.find("refused"), std::string::npos) << refused;

  TOneRequestServer silent("\r\n", std::nullopt);
  EXPECT_EQ(errorOf([&] { WhoIsQuery("127.0.0.1", silent.port(), "x", 300); }),
            "WhoIs server \"127.0.0.1\" did not answer within 0.3 seconds.");
}

}  // namespace
}  // namespace kvt
