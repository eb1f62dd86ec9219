/*
 * Sends the finished report file by SMTP through libcurl, with a plain-text body line and the file
 * as a base64 HTML attachment, to every address in the comma-separated mailTo. SendReportByMail
 * builds the URL with MailUrl, sets the envelope sender and recipients, the headers and the MIME
 * parts, then performs one transfer. Any failure throws a TError prefixed "SendReportByMail:". The
 * curl handle, URL, lists and MIME tree are held by unique pointers with TCurlDeleter, so each is
 * freed on every exit path.
 */
#include "importer/report_mailer.h"

#include <curl/curl.h>

#include <QDateTime>
#include <memory>
#include <mutex>

#include "core/kvt_error.h"
#include "core/text_helpers.h"
#include "importer/console.h"

namespace kvt {

namespace {

constexpr char kSubject[] = "KVT Import statistics";
constexpr char kBodyLine[] = "KVT Import statistics";
// libcurl greets with the URL's path as its EHLO/HELO name.
constexpr char kGreetingName[] = "KVT statistics";
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kTimeoutSeconds = 120;

// One deleter for all four curl types; overloading picks the cleanup call that matches each
// pointer type.
struct TCurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
template <class T>
using TCurlPtr = std::unique_ptr<T, TCurlDeleter>;

[[noreturn]] void Fail(const std::string& message) { throw TError("SendReportByMail: " + message); }

// Prefers the detailed text curl wrote into the error buffer, and falls back to the code's generic
// text while the buffer is still empty.
void Check(CURLcode code, const char* errorBuffer) {
  if (code == CURLE_OK) return;
  Fail(errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl_easy_strerror(code)));
}

void Check(CURLUcode code) {
  if (code != CURLUE_OK) Fail(curl_url_strerror(code));
}

void Append(TCurlPtr<curl_slist>& list, const std::string& text) {
  // curl_slist_append returns the new head or null; on null the old list stays owned by the
  // pointer and is freed with it.
  curl_slist* appended = curl_slist_append(list.get(), text.c_str());
  if (appended == nullptr) Fail("out of memory");
  // Released before reset so the old head, now part of the appended list, is not freed.
  list.release();
  list.reset(appended);
}

// smtp://host:port/<greeting name>, each part set on its own so a host name cannot change the
// others. An IPv6 address needs its brackets.
TCurlPtr<CURLU> MailUrl(const TReportSettings& settings) {
  TCurlPtr<CURLU> url(curl_url());
  if (!url) Fail("out of memory");
  std::string host = settings.host.empty() ? kDefaultReportHost : settings.host;
  // A colon without a leading bracket marks an IPv6 literal, which gets wrapped in brackets; a
  // bracketed one is left as it is.
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  Check(curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0));
  Check(curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0));
  Check(curl_url_set(url.get(), CURLUPART_PORT, std::to_string(settings.port).c_str(), 0));
  // CURLU_URLENCODE percent-encodes the blank in the greeting name.
  Check(curl_url_set(url.get(), CURLUPART_PATH, (std::string("/") + kGreetingName).c_str(), CURLU_URLENCODE));
  return url;
}

std::string JoinRecipients(const std::vector<std::string>& recipients) {
  std::string joined;
  // Two recipients a and b give "a, b".
  for (const std::string& recipient : recipients) joined += (joined.empty() ? "" : ", ") + recipient;
  return joined;
}

}  // namespace

std::vector<std::string> SplitRecipients(const std::string& mailTo) {
  std::vector<std::string> recipients;
  std::string_view rest = mailTo;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    // Each piece between commas is trimmed and empty pieces dropped: " a , ,b," gives a and b.
    const std::string_view recipient = Trim(rest.substr(0, comma));
    if (!recipient.empty()) recipients.emplace_back(recipient);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return recipients;
}

void SendReportByMail(const TReportSettings& settings, const std::string& fileName) {
  Print("Sending report e-mail...");
  static std::once_flag curlStarted;
  // Global curl setup runs once per process, on the first mail.
  std::call_once(curlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  const std::vector<std::string> recipients = SplitRecipients(settings.mailTo);
  if (recipients.empty()) Fail("no recipient address in \"" + settings.mailTo + "\"");
  const std::string sender = settings.mailFrom.empty() ? kDefaultReportSender : settings.mailFrom;

  TCurlPtr<CURL> curl(curl_easy_init());
  if (!curl) Fail("cannot start the mail client");
  // Zero-filled so Check can tell whether curl wrote a message into it.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

  const TCurlPtr<CURLU> url = MailUrl(settings);
  Check(curl_easy_setopt(c, CURLOPT_CURLU, url.get()), errorBuffer);
  // Restricts the handle to the SMTP protocol.
  Check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp"), errorBuffer);
  // Keeps curl from using signals for its timeouts.
  Check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), errorBuffer);
  // 30 seconds to connect and 120 for the whole transfer; past either limit, perform fails with a
  // timeout error.
  Check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds), errorBuffer);
  Check(curl_easy_setopt(c, CURLOPT_TIMEOUT, kTimeoutSeconds), errorBuffer);
  Check(curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.c_str()), errorBuffer);

  TCurlPtr<curl_slist> envelopeRecipients;
  for (const std::string& recipient : recipients) Append(envelopeRecipients, recipient);
  Check(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, envelopeRecipients.get()), errorBuffer);

  TCurlPtr<curl_slist> headers;
  // For SMTP this list carries the mail's headers; the date is local time in RFC 2822 form.
  Append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toStdString());
  Append(headers, std::string("Subject: ") + kSubject);
  Append(headers, "From: " + sender);
  Append(headers, "To: " + JoinRecipients(recipients));
  Check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()), errorBuffer);

  // The MIME tree belongs to this handle; its parts are the body line and then the attachment.
  TCurlPtr<curl_mime> mime(curl_mime_init(c));
  if (!mime) Fail("out of memory");
  curl_mimepart* body = curl_mime_addpart(mime.get());
  Check(curl_mime_data(body, kBodyLine, CURL_ZERO_TERMINATED), errorBuffer);
  Check(curl_mime_type(body, "text/plain"), errorBuffer);
  curl_mimepart* attachment = curl_mime_addpart(mime.get());
  // The file's name becomes the attachment's; base64 keeps its bytes and CR LF line ends intact.
  Check(curl_mime_filedata(attachment, fileName.c_str()), errorBuffer);
  Check(curl_mime_type(attachment, "text/html"), errorBuffer);
  Check(curl_mime_encoder(attachment, "base64"), errorBuffer);
  Check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()), errorBuffer);

  // The only network step: connecting, sending and closing all happen here, and a failure throws
  // with curl's message.
  Check(curl_easy_perform(c), errorBuffer);
  Print("Mail sent to \"" + settings.mailTo + "\".");
}

}  // namespace kvt
