// The SQL Server road as far as it goes without a server: the string is given to FreeTDS's ODBC
// driver, and a server that is not there fails soon with a message that names it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "db/connection.h"
#include "db/connection_string.h"
#include "db/db_error.h"
#include "tests/support/error_message.h"
#include "tests/support/odbc_config.h"

namespace kvt {
namespace {

// Far above any sane connect failure, far below a hang.
constexpr auto kFailureBound = std::chrono::seconds(60);

// A loopback port on which nothing listens: bound once to learn a free one, then closed.
int ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (fd >= 0) ::close(fd);
  return ok ? ntohs(address.sin_port) : -1;
}

class OdbcFreeTdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestOdbc();
    if (!RegisteredOdbcDrivers().contains(QLatin1String(testing::kFreeTdsOdbcDriver))) {
      if (qgetenv("CI") == "true") FAIL() << "FreeTDS ODBC driver not installed (package tdsodbc)";
      GTEST_SKIP() << "FreeTDS ODBC driver not installed (package tdsodbc)";
    }
    port = ClosedLoopbackPort();
    ASSERT_GT(port, 0);
    connectionString = QStringLiteral(
                           "Provider=SQLOLEDB.1;Password=Tds-Secret-3;Persist Security Info=True;User ID=sa;"
                           "Initial Catalog=kvt;Data Source=127.0.0.1,%1")
                           .arg(port);
  }

  int port = -1;
  QString connectionString;
};

TEST_F(OdbcFreeTdsTest, TheStringNamesTheRegisteredFreeTdsDriver) {
  const TConnectionTarget target = TranslateConnectionString(connectionString);
  EXPECT_EQ(target.driver, "QODBC");
  EXPECT_EQ(target.databaseName,
            QStringLiteral("Driver={FreeTDS};Server=127.0.0.1;Port=%1;Database=kvt;UID=sa;PWD=Tds-Secret-3")
                .arg(port));
}

TEST_F(OdbcFreeTdsTest, AServerThatIsNotThereFailsSoonNamingIt) {
  Connection connection;
  const auto start = std::chrono::steady_clock::now();
  const std::string message =
      testing::ErrorMessageOf<TDbError>([&] { connection.Open(connectionString, ssMSSQLServer); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, kFailureBound);
  EXPECT_NE(message.find("Server=127.0.0.1;Port=" + std::to_string(port)), std::string::npos) << message;
  EXPECT_EQ(message.find("Tds-Secret-3"), std::string::npos) << message;
  EXPECT_FALSE(connection.IsOpen());
}

}  // namespace
}  // namespace kvt
