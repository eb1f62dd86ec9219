// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: "groups.dat", the account groups of the searches.
// - LoadGroups reads any file;
// - the groups read, saved with SaveGroups and read again, are the same groups.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/kvt_error.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"
#include "reports/account_groups.h"

namespace {

using kvt::fuzz::Fail;

QStringList Described(const kvt::TGroupList& list) {
  QStringList text;
  for (const auto& group : list) text << group->Name + QStringLiteral(": ") + kvt::fuzz::Shown(group->Items);
  return text;
}

}  // namespace

namespace kvt::fuzz {

void CheckGroups(std::string_view bytes) {
  const QString file = WriteScratchFile(QStringLiteral("input.dat"), ByteArray(bytes));
  kvt::TGroupList list;
  try {
    kvt::LoadGroups(file, list);
  } catch (const kvt::TError&) {
    return;  // a damaged file is reported
  }
  static const QString saved = kvt::fuzz::ScratchFolder() + QStringLiteral("/groups.dat");
  kvt::SaveGroups(saved, list);
  kvt::TGroupList again;
  kvt::LoadGroups(saved, again);
  if (Described(again) != Described(list))
    Fail("groups read back as\n" + Described(again).join('\n') + "\ninstead of\n" + Described(list).join('\n'));
}

}  // namespace kvt::fuzz
