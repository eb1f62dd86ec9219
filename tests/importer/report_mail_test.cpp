/*
 * Tests mailing of the statistics report against a real SMTP server run as a Python child process.
 * The fixture starts the server per test, learns its port from its first output line, and Received
 * reads back what the server recorded of the last message. The tests then check the envelope,
 * headers and MIME parts that BuildAndSendReport and SendReportByMail produce. They also check
 * that each failure throws a TError with a fixed prefix and a reason, without a message arriving.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>

#include "core/date_time.h"
#include "core/kvt_error.h"
#include "db/connection.h"
#include "importer/report_mailer.h"
#include "importer/stats_report.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::ReadFileBytes;
using testing::TTempDir;

// The interpreter is used twice: once to check that aiosmtpd imports, and once to run the server
// script.
constexpr char kPython[] = "/usr/bin/python3";

// A real SMTP server (aiosmtpd of Debian's Python) on a free loopback port. Each message is
// parsed by Python's own MIME reader and written, with its envelope and greeting, to
// message.json in the folder.
constexpr char kServerScript[] = R"(
import asyncio, base64, email, email.policy, json, os, sys
from aiosmtpd.smtp import SMTP

folder = sys.argv[1]

class Handler:
    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        parts = []
        for part in message.walk():
            if part.is_multipart():
                continue
            parts.append({"type": part.get_content_type(), "filename": part.get_filename() or "",
                          "disposition": part.get_content_disposition() or "",
                          "payload": base64.b64encode(part.get_payload(decode=True)).decode()})
        record = {"greeting": session.host_name, "mailFrom": envelope.mail_from,
                  "recipients": envelope.rcpt_tos, "subject": str(message["Subject"]),
                  "from": str(message["From"]), "to": str(message["To"]),
                  "type": message.get_content_type(), "parts": parts}
        with open(os.path.join(folder, "message.tmp"), "w") as f:
            json.dump(record, f)
        os.replace(os.path.join(folder, "message.tmp"), os.path.join(folder, "message.json"))
        return "250 OK"

async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Handler(), hostname="kvt-test-server"), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()

asyncio.run(main())
)";

// A loopback port that nothing listens on (bound once by the system's choice, then released).
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address has port 0, so bind lets the system pick a free port. getsockname reads
  // that port back, and close releases it before it is returned.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

class ReportMailTest : public ::testing::Test {
 protected:
  // A missing aiosmtpd fails the test when CI is "true" and skips it elsewhere. The script gets
  // its own path and the folder for message.json. Errors are forwarded to the test's output, so
  // stdout carries only the port line. The loop waits until a whole line is readable, since a read
  // may deliver part of one.
  void SetUp() override {
    if (QProcess::execute(kPython, {"-c", "import aiosmtpd"}) != 0) {
      if (qgetenv("CI") == "true") FAIL() << "python3-aiosmtpd is missing";
      GTEST_SKIP() << "python3-aiosmtpd is missing: install it for the SMTP tests";
    }
    const std::string script = serverDir.write("server.py", kServerScript);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(kPython,
                 {QString::fromStdString(script), QString::fromStdString(serverDir.path().string())});
    ASSERT_TRUE(server.waitForStarted(10000));
    while (!server.canReadLine())
      ASSERT_TRUE(server.waitForReadyRead(20000)) << "the SMTP server did not start";
    port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
  }

  // The server is not running when SetUp skipped before starting it. Otherwise it is killed and
  // waited for, so no server outlives its test.
  void TearDown() override {
    if (server.state() == QProcess::NotRunning) return;
    server.kill();
    server.waitForFinished(5000);
  }

  // Returns an empty object when no message.json exists, which the tests read as "nothing
  // arrived". The script writes a temporary file and renames it, so an existing message.json is
  // complete.
  QJsonObject Received() const {
    QFile file(QString::fromStdString(serverDir.file("message.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
  }

  // Points the settings at the loopback server started in SetUp.
  TReportSettings Settings(const std::string& mailTo, const std::string& mailFrom) const {
    TReportSettings settings;
    settings.logTypes = 1;
    settings.host = "127.0.0.1";
    settings.port = port;
    settings.mailTo = mailTo;
    settings.mailFrom = mailFrom;
    return settings;
  }

  TTempDir serverDir;
  TTempDir dir;
  QProcess server;
  int port = 0;
};

// The SQL's 'a&lt;b' is decoded by the XML reader, so the report holds a markup character that
// must be escaped. The host lookup returns empty results, so no DNS is used. Stdout is captured to
// check the progress lines.
TEST_F(ReportMailTest, MailsTheSavedReportAsAnAttachment) {
  Connection connection;
  connection.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  dir.write("reports.xml",
            "<Reports><SMTPReports><R TITLE=\"Mail\"><FIELD CAPTION=\"Value\"/>"
            "<SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT 'a&lt;b' UNION ALL SELECT 'line'\"/>"
            "</R></SMTPReports></Reports>");

  ::testing::internal::CaptureStdout();
  // The folder ends in "/". The recipient list has spaces and a trailing comma, yet only two
  // trimmed addresses may arrive, and the To header joins them with ", ".
  BuildAndSendReport(Settings(" admin@example.com, ops@example.org ,", "stats@example.net"), connection,
                     dir.path().string() + "/", [](const std::string&) { return THostNameLookupResult{}; });
  const std::string output = ::testing::internal::GetCapturedStdout();

  const std::string reportFile = ReportFileName(dir.path().string() + "/", LocalToday());
  const std::string saved = ReadFileBytes(reportFile);
  ASSERT_FALSE(saved.empty());
  const QJsonObject message = Received();
  ASSERT_FALSE(message.isEmpty()) << "no message arrived";
  // The greeting is the name the client sends in its HELO/EHLO, as recorded by the server.
  EXPECT_EQ(message["greeting"].toString(), "KVT statistics");
  EXPECT_EQ(message["mailFrom"].toString(), "stats@example.net");
  EXPECT_EQ(message["recipients"].toArray(), QJsonArray({"admin@example.com", "ops@example.org"}));
  EXPECT_EQ(message["subject"].toString(), "KVT Import statistics");
  EXPECT_EQ(message["from"].toString(), "stats@example.net");
  EXPECT_EQ(message["to"].toString(), "admin@example.com, ops@example.org");
  EXPECT_EQ(message["type"].toString(), "multipart/mixed");

  const QJsonArray parts = message["parts"].toArray();
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0]["type"].toString(), "text/plain");
  EXPECT_EQ(QByteArray::fromBase64(parts[0]["payload"].toString().toLatin1()), "KVT Import statistics");
  EXPECT_EQ(parts[1]["disposition"].toString(), "attachment");
  EXPECT_EQ(parts[1]["filename"].toString().toStdString(),
            std::filesystem::path(reportFile).filename().string());
  // The attachment's decoded bytes must equal the saved report file exactly.
  EXPECT_EQ(QByteArray::fromBase64(parts[1]["payload"].toString().toLatin1()).toStdString(), saved);

  EXPECT_NE(output.find("Sending report e-mail...\n"), std::string::npos) << output;
  // The confirmation repeats the configured recipient text unchanged, spaces and trailing comma
  // included.
  EXPECT_NE(output.find("Mail sent to \" admin@example.com, ops@example.org ,\".\n"), std::string::npos)
      << output;
}

// With an empty sender, kDefaultReportSender is used both in the envelope and in the From header.
TEST_F(ReportMailTest, WithoutASenderTheBuiltInOneSends) {
  const std::string file = dir.write("stat2007-01-31.html", "<html></html>\r\n");
  SendReportByMail(Settings("admin@example.com", ""), file);
  const QJsonObject message = Received();
  EXPECT_EQ(message["mailFrom"].toString(), kDefaultReportSender);
  EXPECT_EQ(message["from"].toString(), kDefaultReportSender);
}

// Each failure must throw a message starting "SendReportByMail: " with more text after it. A
// reason fragment like "onnect" matches "Connect" or "connect". The missing-attachment case has an
// empty fragment, so only the prefix and length are checked.
TEST_F(ReportMailTest, FailuresEndWithTheirReason) {
  const std::string file = dir.write("stat2007-01-31.html", "<html></html>\r\n");
  struct TCase {
    const char* name;
    std::string host;
    int port;
    std::string mailTo;
    std::string fileName;
    const char* reason;  // a part of the message after the prefix
  };
  // ClosedPort is called while the array is built, and port is the live server's port from SetUp.
  const TCase cases[] = {
      {"nobody listens", "127.0.0.1", ClosedPort(), "admin@example.com", file, "onnect"},
      {"host name with a path", "evil/host", port, "admin@example.com", file, "ost"},
      {"no recipient", "127.0.0.1", port, " , ", file, "recipient"},
      {"attachment missing", "127.0.0.1", port, "admin@example.com", dir.file("missing.html"), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TReportSettings settings = Settings(c.mailTo, "");
    settings.host = c.host;
    settings.port = c.port;
    try {
      SendReportByMail(settings, c.fileName);
      ADD_FAILURE() << "sent";
    } catch (const TError& e) {
      const std::string message = e.what();
      EXPECT_TRUE(message.starts_with("SendReportByMail: ")) << message;
      EXPECT_GT(message.size(), std::string("SendReportByMail: ").size()) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
  }
  // All four cases failed, so message.json must not exist.
  EXPECT_TRUE(Received().isEmpty()) << "a failed mail arrived";
}

}  // namespace
}  // namespace kvt
