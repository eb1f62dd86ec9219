// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: connection strings (kvtimp's DSN line, the wizard's and the import window's
// field). The input is split at the first NUL byte: the text before it is a connection string;
// the bytes after it are a value for the quoting round trip.
// - MaskPassword's result is at most a few characters per "=" longer than the text (no growth by
//   nesting), is its own mask, and shows every password value, at any depth it reaches, as
//   "****" or empty (a driver's value is a name, left as it is);
// - TranslateConnectionString gives a target or throws TDbError; the masked string translates
//   to the same driver, and the same target but for the password and values holding "=";
// - a value quoted with braces or double quotes reads back unchanged with ConnectionStringValue.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <optional>
#include <vector>

#include "db/connection_string.h"
#include "db/db_error.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"

namespace {

using kvt::fuzz::Fail;

bool IsPasswordKey(const QString& upperKey) { return upperKey == "PWD" || upperKey.endsWith("PASSWORD"); }

// A key=value part as the ADO and ODBC syntax reads it (ConnectionStringValue's reading): parts
// separated by ";", a value quoted with '"' or "'" (doubled inside) or with braces ("}}" inside),
// anything after a closing quote ignored, parts without "=" ignored; keys trimmed, upper case.
struct TPartRead {
  QString key;
  QString value;
};

std::vector<TPartRead> PartsOf(const QString& text) {
  std::vector<TPartRead> parts;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype keyBegin = i;
    while (i < n && text[i] != QLatin1Char('=') && text[i] != QLatin1Char(';')) ++i;
    if (i >= n || text[i] == QLatin1Char(';')) {
      ++i;
      continue;
    }
    TPartRead part{text.mid(keyBegin, i - keyBegin).trimmed().toUpper(), {}};
    ++i;
    while (i < n && text[i].isSpace() && text[i] != QLatin1Char(';')) ++i;
    const QChar first = i < n ? text[i] : QChar();
    if (first == QLatin1Char('"') || first == QLatin1Char('\'') || first == QLatin1Char('{')) {
      const QChar close = first == QLatin1Char('{') ? QLatin1Char('}') : first;
      for (++i; i < n; ++i) {
        if (text[i] != close) {
          part.value += text[i];
        } else if (i + 1 < n && text[i + 1] == close) {
          part.value += close;
          ++i;
        } else {
          break;
        }
      }
      while (i < n && text[i] != QLatin1Char(';')) ++i;
    } else {
      const qsizetype valueBegin = i;
      while (i < n && text[i] != QLatin1Char(';')) ++i;
      part.value = text.mid(valueBegin, i - valueBegin).trimmed();
    }
    ++i;
    if (!part.key.isEmpty()) parts.push_back(std::move(part));
  }
  return parts;
}

// The first value of a key in parts, as ConnectionStringValue gives it.
QString FirstValue(const std::vector<TPartRead>& parts, const QString& key) {
  for (const TPartRead& part : parts)
    if (part.key == key) return part.value;
  return {};
}

// Every password value in masked, nested values included up to the depth masking goes, is
// hidden. A driver's value is a name, never a nested string. One reading of the text per level:
// the cost stays linear in the text. The reading is compared with ConnectionStringValue for the
// keys the translation takes a password from.
void CheckHidden(const QString& masked, const QString& original, int depth) {
  if (depth > 6) return;
  const std::vector<TPartRead> parts = PartsOf(masked);
  for (const QString& key : {QStringLiteral("PWD"), QStringLiteral("PASSWORD")})
    if (FirstValue(parts, key) != kvt::ConnectionStringValue(masked, key))
      Fail(QStringLiteral("the check reads %1 as \"%2\", ConnectionStringValue as \"%3\" in \"%4\"")
               .arg(key, FirstValue(parts, key), kvt::ConnectionStringValue(masked, key), masked));
  for (const TPartRead& part : parts) {
    if (IsPasswordKey(part.key)) {
      if (!part.value.isEmpty() && !part.value.startsWith(QLatin1String("****")))
        Fail(QStringLiteral("password %1 shows as \"%2\" in \"%3\" (masked from \"%4\")")
                 .arg(part.key, part.value, masked, original));
    } else if (part.key != QLatin1String("DRIVER") && part.value.contains(QLatin1Char('='))) {
      CheckHidden(part.value, original, depth + 1);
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
  kvt::fuzz::CheckPasswordsHidden(masked, text);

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

void CheckPasswordsHidden(const QString& masked, const QString& original) { CheckHidden(masked, original, 0); }

void CheckConnectionString(std::string_view bytes) {
  const QString text = Latin1Text(bytes);
  const qsizetype nul = text.indexOf(QChar(0));
  CheckMask(nul < 0 ? text : text.left(nul));
  if (nul >= 0) CheckQuotedValue(text.mid(nul + 1));
}

}  // namespace kvt::fuzz
