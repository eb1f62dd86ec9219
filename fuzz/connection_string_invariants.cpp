// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: connection strings (kvtimp's DSN line, the wizard's and the import window's
// field). The input is split at the first NUL byte: the text before it is a connection string;
// the bytes after it are a value for the quoting round trip.
// - MaskPassword's result is at most a few characters per "=" longer than the text (no growth by
//   nesting), is its own mask, and shows every password value, at any depth it reaches, as
//   "****" or empty;
// - TranslateConnectionString gives a target or throws TDbError; the masked string translates
//   to the same target but for the password and values holding "=";
// - a value quoted with braces or double quotes reads back unchanged with ConnectionStringValue.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <optional>

#include "db/connection_string.h"
#include "db/db_error.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"

namespace {

using kvt::fuzz::Fail;

bool IsPasswordKey(const QString& upperKey) { return upperKey == "PWD" || upperKey.endsWith("PASSWORD"); }

// The key=value parts of a text, found with ConnectionStringValue: the keys are those written
// before each "=" at the start of a part, as far as a simple scan sees them.
QStringList KeysOf(const QString& text) {
  QStringList keys;
  for (const QString& piece : text.split(QLatin1Char(';'))) {
    const qsizetype equals = piece.indexOf(QLatin1Char('='));
    if (equals > 0) keys << piece.left(equals).trimmed().toUpper();
  }
  keys.removeDuplicates();
  return keys;
}

// Every password value the parser finds in masked, nested values included up to the depth
// masking goes, is hidden.
void CheckHidden(const QString& masked, const QString& original, int depth) {
  if (depth > 6) return;
  for (const QString& key : KeysOf(masked)) {
    if (key.isEmpty()) continue;
    const QString value = kvt::ConnectionStringValue(masked, key);
    if (IsPasswordKey(key)) {
      if (!value.isEmpty() && !value.startsWith(QLatin1String("****")))
        Fail(QStringLiteral("password %1 shows as \"%2\" in \"%3\" (masked from \"%4\")")
                 .arg(key, value, masked, original));
    } else if (value.contains(QLatin1Char('='))) {
      CheckHidden(value, original, depth + 1);
    }
  }
}

std::optional<kvt::TConnectionTarget> Translated(const QString& text) {
  static const QStringList drivers = {QStringLiteral("FreeTDS"), QStringLiteral("MDB Tools Access")};
  try {
    return kvt::TranslateConnectionString(text, drivers);
  } catch (const kvt::TDbError&) {
    return std::nullopt;
  }
}

void CheckMask(const QString& text) {
  const QString masked = kvt::MaskPassword(text);
  const qsizetype allowed = text.size() + 4 * (text.count(QLatin1Char('=')) + 1);
  if (masked.size() > allowed)
    Fail(QStringLiteral("masking made %1 characters of %2").arg(masked.size()).arg(text.size()));
  if (kvt::MaskPassword(masked) != masked)
    Fail(QStringLiteral("masking \"%1\" again changes it (from \"%2\")").arg(masked, text));
  CheckHidden(masked, text, 0);

  const std::optional<kvt::TConnectionTarget> target = Translated(text);
  if (!target) return;
  const std::optional<kvt::TConnectionTarget> maskedTarget = Translated(masked);
  if (!maskedTarget) Fail(QStringLiteral("\"%1\" translates, its mask \"%2\" does not").arg(text, masked));
  // Masking treats a value holding "=" as a nested string that may carry a password, so only
  // such values may differ.
  const auto same = [](const QString& original, const QString& fromMask) {
    return original == fromMask || original.contains(QLatin1Char('='));
  };
  if (maskedTarget->driver != target->driver || !same(target->host, maskedTarget->host) ||
      maskedTarget->port != target->port || !same(target->user, maskedTarget->user) ||
      !same(target->databaseName, maskedTarget->databaseName) ||
      maskedTarget->timeoutSeconds != target->timeoutSeconds)
    Fail(QStringLiteral("\"%1\" and its mask \"%2\" translate to different targets").arg(text, masked));
  if (!maskedTarget->password.isEmpty() && !maskedTarget->password.startsWith(QLatin1String("****")))
    Fail(QStringLiteral("the mask \"%1\" still gives the password \"%2\"").arg(masked, maskedTarget->password));
}

void CheckQuotedValue(const QString& value) {
  const QString braced = QStringLiteral("A=1;Key={") + QString(value).replace('}', QStringLiteral("}}")) +
                         QStringLiteral("};B=2");
  const QString quoted = QStringLiteral("A=1; key = \"") + QString(value).replace('"', QStringLiteral("\"\"")) +
                         QStringLiteral("\";B=2");
  for (const QString& text : {braced, quoted}) {
    if (kvt::ConnectionStringValue(text, QStringLiteral("KEY")) != value)
      Fail(QStringLiteral("\"%1\" gives Key=\"%2\"").arg(text, kvt::ConnectionStringValue(text, "KEY")));
    if (kvt::ConnectionStringValue(text, QStringLiteral("b")) != QLatin1String("2"))
      Fail(QStringLiteral("\"%1\" loses the part after the quoted value").arg(text));
  }
}

}  // namespace

namespace kvt::fuzz {

void CheckConnectionString(std::string_view bytes) {
  const QString text = Latin1Text(bytes);
  const qsizetype nul = text.indexOf(QChar(0));
  CheckMask(nul < 0 ? text : text.left(nul));
  if (nul >= 0) CheckQuotedValue(text.mid(nul + 1));
}

}  // namespace kvt::fuzz
