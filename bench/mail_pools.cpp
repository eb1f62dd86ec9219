/*
 * Builds the name pools for one generated mail day from a single seeded TRandom. The constructor
 * runs MakeDomains, MakeAddresses and MakeHosts in that order on the same stream, so the same seed
 * gives the same lists. Reordering these calls, or adding a draw, changes every list built after
 * it. MakeAddresses draws from the domain lists that MakeDomains built, and MakeHosts sizes mxIPs
 * from remoteDomains. The static vocabulary lists at the end hold no random state.
 */
#include "bench/mail_pools.h"

#include <cctype>

namespace kvt {

namespace {

const char* const kFirstNames[] = {
    "john",   "mary",    "peter", "jana",   "petr",  "martin", "eva",    "tomas",  "lucie", "david",
    "anna",   "michael", "sarah", "paul",   "jan",   "karel",  "lenka",  "james",  "laura", "robert",
    "marie",  "pavel",   "hana",  "thomas", "julia", "frank",  "susan",  "george", "alice", "daniel",
    "zuzana", "ondrej",  "klara", "steven", "helen", "jiri",   "monika", "mark",   "linda", "adam"};
const char* const kLastNames[] = {
    "smith",  "novak",    "svoboda", "brown",   "dvorak", "miller", "cerny",  "wilson", "prochazka",
    "taylor", "kucera",   "moore",   "vesely",  "clark",  "horak",  "walker", "nemec",  "king",
    "marek",  "wright",   "pokorny", "hall",    "kral",   "young",  "benes",  "allen",  "fiala",
    "scott",  "sedlacek", "green",   "dolezal", "baker",  "zeman",  "adams",  "kolar",  "nelson"};
const char* const kRoleAccounts[] = {"info",       "sales",     "support", "office",    "admin",
                                     "postmaster", "webmaster", "hr",      "billing",   "newsletter",
                                     "noreply",    "abuse",     "jobs",    "marketing", "orders"};
const char* const kLocalDomains[] = {"northwind.cz", "fabrikam.com", "contoso-mail.net", "alpineski.eu",
                                     "wingtip.org",  "litware.biz",  "proseware.info",   "coho-vineyard.com"};
// Thirty-two names; MakeDomains pairs each with three TLD draws, so remoteDomains ends up with 96
// entries, some possibly repeated when the same TLD comes up twice for one name.
const char* const kRemoteNames[] = {
    "mailbox", "inbox",     "post",      "webmail", "fastpost",  "seznamka",  "centrum-mail", "atlasnet",
    "volny",   "freemail",  "acme",      "globex",  "initech",   "umbrella",  "hooli",        "vandelay",
    "stark",   "wayne-ent", "cyberdyne", "tyrell",  "soylent",   "gringotts", "monarch",      "oscorp",
    "wonka",   "dunder",    "sterling",  "bluth",   "piedpiper", "aperture",  "blackmesa",    "nakatomi"};
const char* const kTLDs[] = {".com", ".net", ".cz", ".de", ".org", ".co.uk", ".ru", ".cn", ".info", ".sk"};
// Used only by the spam senders in MakeAddresses.
const char* const kSpamTLDs[] = {".info", ".biz", ".ru", ".cn", ".com", ".net", ".ws"};
// Accounts real servers see now and then and parsers trip over.
const char* const kOddAccounts[] = {"o'connor", "d'angelo", "CORP\\jsmith", "Mary.O'Neil", "dept\\sales"};

// Upper-cases the first character and every character that follows '.', '_' or '-'; for example
// "mary.o_neil" becomes "Mary.O_Neil". The flag is tested against the character after it has been
// changed, which is harmless because toupper leaves these separators as they are.
std::string Capitalized(const std::string& s) {
  std::string result = s;
  bool start = true;
  for (char& c : result) {
    if (start) c = char(std::toupper(static_cast<unsigned char>(c)));
    start = c == '.' || c == '_' || c == '-';
  }
  return result;
}

std::string UpperCased(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The first and last names are drawn before the form is chosen, so every call uses three draws
// before any digits. With "mary" and "novak" the six forms are "mary.novak", "mnovak", "mary",
// "mary_novak", "novak" plus 1–99, and "mary.novak" plus 1–9. A draw of 5 falls through to the
// default form.
std::string PersonAccount(TRandom& random) {
  const std::string first = random.Pick(kFirstNames);
  const std::string last = random.Pick(kLastNames);
  switch (random.Below(6)) {
    case 0:
      return first + "." + last;
    case 1:
      return first.substr(0, 1) + last;
    case 2:
      return first;
    case 3:
      return first + "_" + last;
    case 4:
      return last + std::to_string(random.Between(1, 99));
    default:
      return first + "." + last + std::to_string(random.Between(1, 9));
  }
}

// The first character is drawn from only the first 26 entries of kChars, so every result starts
// with a letter; the later characters may also be digits.
std::string RandomLetters(TRandom& random, int length) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < length; ++i) s.push_back(kChars[random.Below(i == 0 ? 26 : 36)]);
  return s;
}

}  // namespace

// The first octet stays in 24–222; 127, 172 and 192 are moved up by one to 128, 173 and 193. The
// last octet is 1–254, so it is never 0 or 255.
std::string RandomPublicIP(TRandom& random) {
  int a = random.Between(24, 222);
  if (a == 127 || a == 172 || a == 192 || a == 10) a += 1;
  return std::to_string(a) + "." + std::to_string(random.Below(256)) + "." +
         std::to_string(random.Below(256)) + "." + std::to_string(random.Between(1, 254));
}

TMailPools::TMailPools(std::uint64_t seed) {
  TRandom random(seed);
  MakeDomains(random);
  MakeAddresses(random);
  MakeHosts(random);
}

void TMailPools::MakeDomains(TRandom& random) {
  localDomains.assign(std::begin(kLocalDomains), std::end(kLocalDomains));
  // serverHost comes from the unshuffled front of kLocalDomains, so it stays the same whatever the
  // seed.
  serverHost = "mail." + localDomains.front();
  for (const char* name : kRemoteNames)
    for (int i = 0; i < 3; ++i) remoteDomains.push_back(name + std::string(random.Pick(kTLDs)));
  // Shuffle so that the skew does not always favour the same names.
  for (std::size_t i = remoteDomains.size() - 1; i > 0; --i)
    std::swap(remoteDomains[i], remoteDomains[random.Below(std::uint32_t(i + 1))]);
}

void TMailPools::MakeAddresses(TRandom& random) {
  // The 15 role accounts come first, each on a random local domain. localAccounts and
  // localAddresses are pushed together, so index i refers to the same mailbox in both.
  for (const char* role : kRoleAccounts) {
    localAccounts.push_back(role);
    localAddresses.push_back(std::string(role) + "@" + random.Pick(localDomains));
  }
  // 400 personal mailboxes, with domains chosen through Skewed.
  for (int i = 0; i < 400; ++i) {
    const std::string domain = localDomains[random.Skewed(std::uint32_t(localDomains.size()))];
    localAccounts.push_back(PersonAccount(random));
    localAddresses.push_back(localAccounts.back() + "@" + domain);
  }
  // 3000 ordinary outside addresses, 15% of them role accounts. About 8% get capitalised accounts
  // and about 2% get upper-case domains, to test case handling.
  for (int i = 0; i < 3000; ++i) {
    std::string account =
        random.Chance(0.15) ? std::string(random.Pick(kRoleAccounts)) : PersonAccount(random);
    std::string domain = random.PickSkewed(remoteDomains);
    if (random.Chance(0.08)) account = Capitalized(account);
    if (random.Chance(0.02)) domain = UpperCased(domain);
    remoteAddresses.push_back(account + "@" + domain);
  }
  // The five odd accounts are appended after the 3000, which places them at the back of the list.
  for (const char* odd : kOddAccounts)
    remoteAddresses.push_back(odd + std::string("@") + random.Pick(remoteDomains));
  for (int i = 0; i < 400; ++i)
    spamAddresses.push_back(RandomLetters(random, random.Between(4, 10)) + "@" +
                            RandomLetters(random, random.Between(5, 12)) + random.Pick(kSpamTLDs));
}

void TMailPools::MakeHosts(TRandom& random) {
  for (int i = 0; i < 3000; ++i) clientIPs.push_back(RandomPublicIP(random));
  // LAN peers fall in 192.168.1–3.10–250; with 200 draws, some addresses may repeat.
  for (int i = 0; i < 200; ++i)
    lanIPs.push_back("192.168." + std::to_string(random.Between(1, 3)) + "." +
                     std::to_string(random.Between(10, 250)));
  // One exchanger per remote domain, so mxIPs[i] lines up with remoteDomains[i]; MakeCollector
  // relies on that shared index.
  for (std::size_t i = 0; i < remoteDomains.size(); ++i) mxIPs.push_back(RandomPublicIP(random));
  // Two greetings are produced per remote domain, such as "mail.acme.cz" and "smtp3.acme.cz".
  for (const std::string& domain : remoteDomains) {
    remoteHelos.push_back("mail." + domain);
    remoteHelos.push_back("smtp" + std::to_string(random.Between(1, 4)) + "." + domain);
  }
  for (int i = 0; i < 40; ++i) {
    const std::string ip = RandomPublicIP(random);
    std::string dashed = ip;
    for (char& c : dashed)
      if (c == '.') c = '-';
    remoteHelos.push_back(random.Chance(0.5) ? "[" + ip + "]" : "adsl-" + dashed + ".dyn.example-isp.net");
  }
  // The six odd greeting names are added last, at the back of the list.
  for (const char* odd : {"localhost", "USER-PC", "WIN-7GH3K2QX", "unknown", "Home", "mx"})
    remoteHelos.push_back(odd);
}

// Function-local statics: each list is built on its first call and shared by every TMailPools.
const std::vector<std::string>& TMailPools::VirusNames() {
  static const std::vector<std::string> kNames = {
      "W32/Netsky.P@mm",       "W32/Mydoom.A@mm",       "W32/Bagle.AG@mm", "Trojan.Downloader.Small-123",
      "HTML/Phishing.Bank.A",  "W32/Stration.XB@mm",    "Worm.Sober.Z",    "W32/Zafi.B@mm",
      "Trojan.Agent-4711",     "JS/Exploit.IFrame.Gen", "W32/Warezov.GH",  "EICAR-Test-File",
      "Email.Phishing.RB-112", "W32/Nyxem.E@mm",        "Exploit.WMF.A"};
  return kNames;
}

const std::vector<std::string>& TMailPools::AttachmentNames() {
  static const std::vector<std::string> kNames = {
      "invoice.pdf",  "document.zip", "photo.jpg",      "report.doc",        "winmail.dat",
      "readme.txt",   "message.scr",  "price list.xls", "Rechnung_2007.pdf", "details.pif",
      "image001.gif", "body.eml",     "card.exe",       "your_document.zip", "statement.htm",
      "data.rar",     "prilohy.zip",  "update.exe",     "scan0001.tif",      "presentation.ppt"};
  return kNames;
}

const std::vector<std::string>& TMailPools::FilterNames() {
  static const std::vector<std::string> kNames = {"Block executables", "Rule 12",    "Attachment filter",
                                                  "Bad words",         "Size limit", "Newsletter cleanup",
                                                  "Forward to archive"};
  return kNames;
}

const std::vector<std::string>& TMailPools::DNSBLZones() {
  static const std::vector<std::string> kZones = {"zen.spamhaus.org",       "bl.spamcop.net",
                                                  "dnsbl.sorbs.net",        "cbl.abuseat.org",
                                                  "b.barracudacentral.org", "psbl.surriel.com"};
  return kZones;
}

}  // namespace kvt
