#pragma once

#include <QString>
#include <QStringList>

#include "app/import/import_plan.h"

class QWidget;

namespace kvt {

// The open dialog's filter for the log type of a manual import (Qt's ";;" form).
QString ManualImportFilter(TLogType logType);

// The manual import of files as one step of the log type, asking what the run would otherwise
// have to ask: the day of a file whose name carries none (the day dialog; cancelling it throws
// TError cancelledMessage), and which logs of a ".zip" archive to import (the archive dialog;
// cancelling it imports nothing from that archive). Files keep their order; archive entries
// are sorted.
TImportStep ManualImportStep(QWidget* parent, const QStringList& files, TLogType logType, int flags,
                             const QString& serverName, const QString& cancelledMessage);

}  // namespace kvt
