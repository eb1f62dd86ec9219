#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/generator_random.h"

namespace kvt {

// The names a day of mail traffic is made of: the server's own domains and mailboxes, the
// outside world's domains, senders, client addresses and mail exchangers, and the vocabulary of
// the filters. Built once per log from a seed; lists are ordered so that TRandom::PickSkewed
// favours the front, and the odd addresses (capitals, a quote or backslash in the account) sit
// at the back where they turn up rarely.
class TMailPools {
 public:
  explicit TMailPools(std::uint64_t seed);

  std::string serverHost;  // "mail.<first local domain>"
  std::vector<std::string> localDomains;
  std::vector<std::string> localAddresses;  // mailboxes of the local domains
  std::vector<std::string> localAccounts;   // account part of localAddresses, same order
  std::vector<std::string> remoteDomains;
  std::vector<std::string> remoteAddresses;  // ordinary outside senders and recipients
  std::vector<std::string> spamAddresses;    // throw-away senders of spam runs
  std::vector<std::string> clientIPs;        // peers of incoming connections
  std::vector<std::string> lanIPs;           // the server's own users
  std::vector<std::string> mxIPs;            // mail exchanger of remoteDomains[i]
  std::vector<std::string> remoteHelos;      // host names clients greet with

  static const std::vector<std::string>& VirusNames();
  static const std::vector<std::string>& AttachmentNames();
  static const std::vector<std::string>& FilterNames();
  static const std::vector<std::string>& DNSBLZones();

 private:
  void MakeDomains(TRandom& random);
  void MakeAddresses(TRandom& random);
  void MakeHosts(TRandom& random);
};

// "a.b.c.d" of a random public-looking address.
std::string RandomPublicIP(TRandom& random);

}  // namespace kvt
