/*
 * Holds the fixed column layout of each report in a static map built on first use, and turns
 * result values into the texts that grids, exports and totals rows show. ReportPresentation hands
 * out a shared entry, and Localized returns a copy with titles from a language document.
 * DisplayText and PlainText choose their formatting by each column's kind; DisplayText falls back
 * on PlainText for the kinds it doesn't format itself. TotalsRowTexts sums the summed columns over
 * rows that it reads through a callback.
 */
#include "reports/report_presentation.h"

#include <map>

#include "reports/decimal_text.h"
#include "reports/global_statistics_query.h"
#include "reports/language_document.h"
#include "reports/value_texts.h"

namespace kvt {

namespace {

using K = TColumnKind;

// A count column that the totals row sums. Width 0 leaves the grid's default.
TPresentedColumn counted(const char* field, const char* title, int width = 0) {
  return {field, title, K::Count, true, width};
}

TReportPresentation global() {
  TReportPresentation p{"Tfrm_Globale", "grd", {}, {}, false, {}, {}, false};
  for (const QString& field : TGlobalStatisticsQuery::GridColumns()) {
    // Tempo is the time-slot column, titled Hour here; Localized replaces that with the chosen
    // slot's title.
    if (field == QLatin1String("Tempo"))
      p.columns.push_back({field, SlotTitle(TGroupBy::Hour), K::Slot, false, 140});
    else if (field == QLatin1String("MailSize"))
      p.columns.push_back({field, "MailSize [kB]", K::Size, false, 96});
    else
      p.columns.push_back({field, field, K::Count, false, 72});
  }
  return p;
}

// SumSize is in MB (unitBytes 1048576), so its total takes the four-decimal path of
// TotalsRowTexts. The final true drops the decimals from that total.
TReportPresentation duration() {
  return {"Tfrm_Duration",
          "grd",
          {{"lg_Error", "Result", K::Text, false, 80},
           counted("MailCount", "MailCount", 80),
           {"MinDuration", "MinDuration", K::Duration, false, 80},
           {"MaxDuration", "MaxDuration", K::Duration, false, 80},
           {"AvgDuration", "AvgDuration", K::Duration, false, 80},
           {"SumDuration", "SumDuration", K::Duration, true, 80},
           {"SumSize", "SumSize [MB]", K::Size, true, 80, 1048576}},
          {},
          true,
          {},
          {},
          true};
}

// The domain, user and IP statistics differ in their key and widths.
TReportPresentation keyStatistics(const char* windowClass, TPresentedColumn key, std::initializer_list<int> widths,
                                  const char* labelKey) {
  // The key column comes first and is not summed, so the totals row puts the label in its cell.
  TReportPresentation p{windowClass, "grd", {key}, {}, true, "Total", labelKey, false};
  const TPresentedColumn rest[] = {counted("Conteggio", "Count"),
                                   {"Dimensione", "Size [kB]", K::Size, true},
                                   {"Durata", "Duration", K::Duration, true},
                                   counted("Failed", "Failed"),
                                   counted("Succeeded", "Succeeded")};
  // One width per remaining column, in order. The list must hold at least five widths, because the
  // iterator is not bounds-checked.
  auto width = widths.begin();
  for (TPresentedColumn column : rest) {
    column.width = *width++;
    p.columns.push_back(column);
  }
  return p;
}

TReportPresentation smtpSearch() {
  return {"Tfrm_SMTPSearch",
          "grd",
          {{"lg_Date", "Date", K::Day, false, 84},
           {"lg_Time", "Time", K::Time, false, 64},
           {"lg_FromIP", "IP", K::Text, false, 110},
           {"lg_Duration", "Duration", K::Duration, false, 64},
           {"MailFrom", "Sender", K::Text, false, 210},
           {"MailTo", "Recipient", K::Text, false, 210},
           {"MailSize", "MailSize [kB]", K::Size, true, 96},
           {"lg_Error", "Result", K::Text, false, 64},
           {"lg_ClientSession", "Client session", K::Text, false, 92},
           {"lg_MessageID", "Message ID", K::Text, false, 86},
           {"lg_LogRows", "Log row count", K::Count, false, 90}},
          {"lg_FromDomain", "lg_ToDomain", "lg_log"},
          true,
          {},
          {},
          false};
}

TReportPresentation pop3Search() {
  return {"Tfrm_POP3Search",
          "grd",
          {{"pop_Date", "Date", K::Day, false, 84},
           {"pop_Time", "Time", K::Time, false, 64},
           {"pop_FromIP", "IP", K::Text, false, 110},
           {"pop_Duration", "Duration", K::Duration, false, 64},
           {"pop_Account", "Account", K::Text, false, 230},
           {"pop_MsgCount", "Messages [n]", K::Count, false, 90},
           {"MailSize", "MailSize [kB]", K::Size, true, 96},
           {"pop_Error", "Result", K::Text, false, 64},
           {"pop_ClientSession", "Remote account", K::Text, false, 100},
           {"pop_RETR_Count", "Downloaded Count", K::Count, false, 118},
           {"pop_RETR_Size", "Downloaded Size", K::Count, false, 110},
           {"pop_DELE_Count", "Deleted", K::Count, false, 64},
           {"pop_LogRows", "Log row count", K::Count, false, 90}},
          {"pop_log", "pop_Password", "pop_AUTH"},
          true,
          {},
          {},
          false};
}

TReportPresentation tuning() {
  // Tuning is shown in a list view element, not a grid, and has no totals row.
  return {"Tfrm_Tuning", "lstv", {{"Warning", "Warning", K::Text, false, 100}, {"Solution", "Solution", K::Text, false, 500}},
          {}, false, {}, {}, false};
}

const std::map<TReport, TReportPresentation>& presentations() {
  // Built once on the first call and kept for the program's life, so the references
  // ReportPresentation returns stay valid. User statistics give Failed and Succeeded width 0, the
  // grid default. Domain statistics pass an empty label key, so their Total label is never
  // translated.
  static const std::map<TReport, TReportPresentation> all{
      {TReport::Global, global()},
      {TReport::Duration, duration()},
      {TReport::DomainStatistics,
       keyStatistics("Tfrm_DomainStatistics", {"Dominio", "Domain", K::Name, false, 159}, {80, 111, 80, 80, 80}, "")},
      {TReport::UserStatistics,
       keyStatistics("Tfrm_UserStatistics", {"Utente", "Alias", K::Name, false, 146}, {85, 112, 85, 0, 0}, "sTotal")},
      {TReport::IPStatistics,
       keyStatistics("Tfrm_IPStatistics", {"IP", "IP", K::Text, false, 119}, {80, 112, 80, 80, 80}, "sTotal")},
      {TReport::SMTPSearch, smtpSearch()},
      {TReport::POP3Search, pop3Search()},
      {TReport::Tuning, tuning()},
  };
  return all;
}

}  // namespace

// at throws std::out_of_range for a report missing from the map.
const TReportPresentation& ReportPresentation(TReport report) { return presentations().at(report); }

QString SlotTitle(TGroupBy slot) {
  static const char* titles[] = {"Hour", "Day", "Week", "Month"};
  // The slot's enum value is the array index, so TGroupBy must keep the order Hour, Day, Week,
  // Month.
  return QString::fromLatin1(titles[int(slot)]);
}

// Gives sHour, sDay, sWeek or sMonth, the message keys that Localized looks up.
QString SlotTitleKey(TGroupBy slot) { return QLatin1Char('s') + SlotTitle(slot); }

int TReportPresentation::indexOf(const QString& field) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

const TPresentedColumn* TReportPresentation::column(const QString& field) const {
  const int i = indexOf(field);
  // The pointer stays valid only while this presentation's columns are neither changed nor
  // destroyed.
  return i < 0 ? nullptr : &columns[std::size_t(i)];
}

TReportPresentation TReportPresentation::Localized(const TLanguageDocument& document, TGroupBy slot) const {
  TReportPresentation localized = *this;
  const TLanguageElement* form = document.form(windowClass);
  // Each missing level yields null, so a document without the window, grid or Fields entry keeps
  // the built-in titles.
  const TLanguageElement* gridElement = form ? form->childWithId(grid) : nullptr;
  const TLanguageElement* fields = gridElement ? gridElement->child(QStringLiteral("Fields")) : nullptr;
  for (std::size_t i = 0; i < localized.columns.size(); ++i) {
    TPresentedColumn& column = localized.columns[i];
    // The slot message is applied first, so a Fields caption at the same position still overrides
    // it.
    if (column.kind == TColumnKind::Slot)
      column.title = document.message(windowClass, SlotTitleKey(slot)).value_or(SlotTitle(slot));
    // Entries are matched by the column's position, not its field name: ID "0" captions the first
    // column.
    const TLanguageElement* field = fields ? fields->childWithId(QString::number(i)) : nullptr;
    if (field && field->hasAttribute(QStringLiteral("caption"))) column.title = field->attribute(QStringLiteral("caption"));
  }
  // Without a key, or with a key the document lacks, the built-in label stays.
  if (!totalsLabelKey.isEmpty())
    localized.totalsLabel = document.message(windowClass, totalsLabelKey).value_or(totalsLabel);
  return localized;
}

QString PlainText(const TPresentedColumn& column, const QVariant& value, TGroupBy slot) {
  // A NULL gives an empty text for every kind, before any formatting.
  if (value.isNull()) return {};
  switch (column.kind) {
    case K::Count:
      return RoundedDecimal(value, 0);
    case K::Size:
      return RoundedDecimal(value, 2);
    case K::Duration:
      return QString::number(WholeSeconds(value));
    case K::Day: {
      const QDate day = DateOfValue(value);
      return day.isValid() ? day.toString(Qt::ISODate) : QString();
    }
    case K::Time:
      return TimeValueText(value);
    case K::Slot:
      return SlotText(slot, value);
    case K::Log:
      return DecodedLogText(value);
    // Text and Name columns use QVariant's own string conversion.
    case K::Text:
    case K::Name:
      break;
  }
  return value.toString();
}

QString DisplayText(const TPresentedColumn& column, const QVariant& value, TGroupBy slot) {
  // Text, Time, Slot and Log columns show their plain text.
  switch (column.kind) {
    case K::Name:
      return NameText(value);
    case K::Count:
      return LocaleNumberText(PlainText(column, value, slot));
    case K::Size:
      return LocaleDecimal(value, 2);
    case K::Duration:
      return value.isNull() ? QString() : DurationText(WholeSeconds(value));
    case K::Day:
      return DateValueText(value);
    default:
      return PlainText(column, value, slot);
  }
}

QStringList TotalsRowTexts(const TReportPresentation& presentation, int rowCount,
                           const std::function<QVariant(int row, int column)>& value) {
  QStringList texts;
  for (std::size_t c = 0; c < presentation.columns.size(); ++c) {
    const TPresentedColumn& column = presentation.columns[c];
    // Columns that are not summed stay empty, except the first, which carries the totals label.
    if (!column.summed) {
      texts << (c == 0 ? presentation.totalsLabel : QString());
      continue;
    }
    // With wholeSizeTotals, size totals get no decimals; other columns ignore this setting.
    const int decimals = presentation.wholeSizeTotals ? 0 : 2;
    long long sum = 0;
    // kB columns are summed in bytes converted from each row's value, then shown back as kB.
    if (column.kind == K::Size && column.unitBytes == 1024) {
      for (int r = 0; r < rowCount; ++r) sum += BytesOfKilobytes(value(r, int(c)));
      texts << LocaleNumberText(BytesAsUnits(sum, 1024, decimals));
    } else if (column.kind == K::Size) {
      // Larger units lose bytes in their four decimals: the exact sum of the values shown.
      for (int r = 0; r < rowCount; ++r) sum += RoundedDecimal(value(r, int(c)), 4).remove(QLatin1Char('.')).toLongLong();
      texts << LocaleNumberText(BytesAsUnits(sum, 10000, decimals));
    } else if (column.kind == K::Duration) {
      // Durations are summed as whole seconds and shown as one duration.
      for (int r = 0; r < rowCount; ++r) sum += WholeSeconds(value(r, int(c)));
      texts << DurationText(sum);
    } else {
      // Counts are summed as whole numbers.
      for (int r = 0; r < rowCount; ++r) sum += WholeNumber(value(r, int(c)));
      texts << LocaleNumberText(QString::number(sum));
    }
  }
  return texts;
}

}  // namespace kvt
