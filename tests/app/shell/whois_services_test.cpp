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

std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TError& e) {
    return e.what();
  }
  return "(no error)";
}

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

TEST_F(WhoIsServicesTest, AnUnsupportedKeyFailsWithTheWholeLineAndKeepsWhatWasRead) {
  EXPECT_EQ(
      errorOf([&] { services.LoadConfigText("[IPWHOIS]\r\nName=First\r\n  Port = 43\r\nName=Second\r\n"); }),
      "Unsupported configuration:   Port = 43");
  ASSERT_EQ(services.IPWhoIs.size(), 1);
  EXPECT_EQ(services.IPWhoIs[0].Name, "First");

  EXPECT_EQ(errorOf([&] { services.LoadConfigText("[DOMAINWHOIS]\nwhois.example\n"); }),
            "Unsupported configuration: whois.example");
}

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

TEST_F(WhoIsServicesTest, TelnetStartsATerminalWithTheHostAsItsOwnArgument) {
  services.TelnetSMTP("mail.example.com");
  EXPECT_EQ(started, (QStringList{"terminal", "-e", "telnet", "mail.example.com", "25"}));

  started.clear();
  for (const char* host : {"-lroot", "", "  "}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(errorOf([&] { services.TelnetSMTP(host); }),
              std::string("Invalid host name: \"") + host + "\"");
  }
  EXPECT_TRUE(started.isEmpty());
}

TEST_F(WhoIsServicesTest, QueryWhoIsSendsTheQueryLineAndReturnsTheAnswerUntilTheServerCloses) {
  TOneRequestServer server("\r\n", QByteArray("% test server\r\ninetnum: 192.0.2.0 - 192.0.2.255\r\n"));
  ASSERT_TRUE(server.listening());
  services.LoadConfigText("[IPWHOIS]\nName=Local\nWhoIs=127.0.0.1\n");
  services.SetWhoIsPort(server.port());
  EXPECT_EQ(services.QueryWhoIs(0, "192.0.2.7"), "% test server\r\ninetnum: 192.0.2.0 - 192.0.2.255\r\n");
  EXPECT_EQ(server.request, "192.0.2.7\r\n");
}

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
