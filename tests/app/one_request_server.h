#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

namespace kvt::testing {

// A TCP server on 127.0.0.1 (random port) that reads one request up to its terminator, answers
// with reply and closes the connection. Without a reply it reads and stays silent. It runs on
// the test's thread: the code under test must run an event loop while it waits (as the
// application's blocking network calls do).
class TOneRequestServer {
 public:
  TOneRequestServer(QByteArray terminator, std::optional<QByteArray> reply)
      : terminator_(std::move(terminator)), reply_(std::move(reply)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        request += socket->readAll();
        if (!reply_ || !request.contains(terminator_)) return;
        socket->write(*reply_);
        socket->disconnectFromHost();
      });
    });
  }

  quint16 port() const { return server_.serverPort(); }
  bool listening() const { return server_.isListening(); }

  QByteArray request;  // what the client sent

 private:
  QTcpServer server_;
  QByteArray terminator_;
  std::optional<QByteArray> reply_;
};

// A loopback port nobody listens on (taken and released at once).
inline quint16 ClosedLoopbackPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

}  // namespace kvt::testing
