/*
 * Builds the per-day global statistics query for the tuning window and turns each row of its
 * result into warnings. TuningAdvice looks up the 13 measure columns by name once, then for each
 * row fills in their values, stable-sorts the measures ascending and checks the four lowest. The
 * sorted list is kept from row to row, so ties in a later row keep the previous row's order.
 */
#include "reports/tuning_advice.h"

#include <algorithm>

namespace kvt {

TGlobalStatisticsQuery TuningQuery(TSQLSyntax syntax) {
  TGlobalStatisticsQuery query(syntax);
  query.groupBy = TGroupBy::Day;
  query.base.fromChecked = true;
  return query;
}

TWarningList TuningAdvice(const TQueryResult& result) {
  struct TMeasure {
    QString name;
    int column;
    double value;
  };
  // Each column is -1 when the result lacks that name (QStringList::indexOf), and that measure
  // then reads 0 in every row.
  std::vector<TMeasure> measures;
  for (const char* name : {"DNSBL", "ANA", "AV", "DBF", "SDME", "SCAN", "TARP", "WDNR", "UNK", "CNC", "CA", "ERROR",
                           "MailSize"})
    measures.push_back({QString::fromLatin1(name), int(result.columns.indexOf(QString::fromLatin1(name))), 0.0});
  TWarningList warnings;
  for (const QVariantList& row : result.rows) {
    for (TMeasure& m : measures)
      m.value = m.column >= 0 && m.column < row.size() && !row[m.column].isNull()
                    ? row[m.column].toString().toDouble()
                    : 0.0;
    // Sorting in place carries the order into the next row. Example: a first row of all zeros
    // keeps DNSBL, ANA, AV, DBF first, so it gives only Antivirus.
    std::stable_sort(measures.begin(), measures.end(),
                     [](const TMeasure& a, const TMeasure& b) { return a.value < b.value; });
    // Only TARP, AV and CNC produce a warning, so a row adds at most three.
    for (std::size_t i = 0; i < 4 && i < measures.size(); ++i) {
      const QString& name = measures[i].name;
      if (name == QLatin1String("TARP"))
        warnings.push_back({QStringLiteral("Tarpitting"), QStringLiteral("Activate tarpitting for")});
      else if (name == QLatin1String("AV"))
        warnings.push_back({QStringLiteral("Antivirus"), QStringLiteral("Apply some rule to prevent common virus")});
      else if (name == QLatin1String("CNC"))
        warnings.push_back({QStringLiteral("CNC"), QStringLiteral("Could not connect")});
    }
  }
  return warnings;
}

}  // namespace kvt
