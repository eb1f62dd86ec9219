/*
 * Parses the text with inet_pton, asks getnameinfo for a name, and maps its status onto the
 * result's two fields.
 */
#include "importer/host_name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace kvt {

THostNameLookupResult SystemHostName(const std::string& address) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  if (inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1) return {};

  char host[NI_MAXHOST] = {};
  // NI_NAMEREQD turns a missing name into an EAI_NONAME failure instead of the address echoed
  // back, giving an empty, error-free result.
  const int status = getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress,
                                 host, sizeof host, nullptr, 0, NI_NAMEREQD);
  switch (status) {
    case 0:
      return {host, {}};
    case EAI_NONAME:
      return {};
    case EAI_SYSTEM:
      return {{}, std::strerror(errno)};
    default:
      return {{}, gai_strerror(status)};
  }
}

}  // namespace kvt
