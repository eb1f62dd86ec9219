// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: kvtimp's configuration file, as TConfigFile::Read splits and applies it.
// - Apply ends or throws TError, in time linear in the file (libFuzzer's -timeout catches the
//   rest);
// - an error quotes the line cut to a bounded length with control bytes shown as "?", and with
//   every password masked: no value of a password key of the line shows in the message.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <string>
#include <vector>

#include "core/kvt_error.h"
#include "db/connection_string.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"
#include "importer/config_file.h"

namespace {

using kvt::fuzz::Fail;

// The longest message: a fixed text, the quoted line (200 characters and "...") and a number.
constexpr std::size_t kMaxMessage = 400;

void CheckMessage(const std::string& message) {
  if (message.size() > kMaxMessage) Fail("a message of " + std::to_string(message.size()) + " bytes");
  for (const char c : message)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) Fail("a control byte in the message: " + message);
}

// The masked quote of a line shows no value of its first-level password keys.
void CheckQuoteHidesPasswords(const std::string& line) {
  const std::string quoted = kvt::QuotedConfigText(line);
  const QString text = QString::fromLatin1(line.data(), qsizetype(line.size()));
  for (const QString& key : {QStringLiteral("PWD"), QStringLiteral("PASSWORD")}) {
    const QString value = kvt::ConnectionStringValue(text, key);
    // Short values occur elsewhere in the line by chance.
    if (value.size() < 8 || value.contains(QLatin1Char('*'))) continue;
    if (quoted.find(value.left(8).toLatin1().toStdString()) != std::string::npos &&
        kvt::MaskPassword(text).indexOf(value.left(8)) < 0)
      Fail("the quote shows the password: " + quoted);
  }
}

}  // namespace

namespace kvt::fuzz {

void CheckKvtimpConfig(std::string_view bytes) {
  const std::string text(bytes);
  const std::vector<std::string> lines = kvt::SplitConfigLines(text);
  kvt::TImporterSettings settings;
  kvt::TConfigFile config(settings, kvt::fuzz::ScratchFolder().toStdString());
  try {
    config.Apply(lines);
  } catch (const kvt::TError& error) {
    CheckMessage(error.what());
  }
  for (const std::string& line : lines) CheckQuoteHidesPasswords(line);
}

}  // namespace kvt::fuzz
