// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the console's query list files ("history.dat", "saved.dat").
// - LoadFromFile gives items or throws TError;
// - a list read without error, saved with SaveToFile and read again, gives the same queries
//   (the list kept by the save: at least the last kMaxSavedItems).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/console/sql_history.h"
#include "core/kvt_error.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"

namespace {

using kvt::TSQLHistory;
using kvt::TSQLHistoryItem;
using kvt::fuzz::Fail;

bool Same(const TSQLHistoryItem& a, const TSQLHistoryItem& b) {
  return a.Lines == b.Lines && a.Name == b.Name && a.SQLSyntax == b.SQLSyntax;
}

QString Describe(const TSQLHistoryItem& item) {
  return QStringLiteral("name \"%1\", syntax %2, lines %3").arg(item.Name).arg(item.SQLSyntax).arg(kvt::fuzz::Shown(item.Lines));
}

}  // namespace

namespace kvt::fuzz {

void CheckQueryLists(std::string_view bytes) {
  const QString file = WriteScratchFile(QStringLiteral("input.dat"), ByteArray(bytes));
  TSQLHistory list;
  try {
    list.LoadFromFile(file);
  } catch (const kvt::TError&) {
    return;
  }
  static const QString saved = kvt::fuzz::ScratchFolder() + QStringLiteral("/saved.dat");
  list.SaveToFile(saved);
  TSQLHistory again;
  try {
    again.LoadFromFile(saved);
  } catch (const kvt::TError& error) {
    Fail(std::string("a saved list does not read: ") + error.what());
  }
  const int kept = std::min(list.Count(), TSQLHistory::kMaxSavedItems);
  if (again.Count() < kept || again.Count() > list.Count())
    Fail(QStringLiteral("%1 queries saved, %2 read back").arg(list.Count()).arg(again.Count()));
  const int first = list.Count() - again.Count();
  for (int i = 0; i < again.Count(); ++i)
    if (!Same(again.Item(i), list.Item(first + i)))
      Fail("query read back as " + Describe(again.Item(i)) + "\ninstead of " + Describe(list.Item(first + i)));
}

}  // namespace kvt::fuzz
