#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "db/connection.h"

class QToolButton;
class QWidget;

namespace kvt {

// Runs a read on the shared connection's worker thread, so a window never waits for the
// database. done gets the rows on the window's thread; an error goes to failed, or to the error
// box when none is given. Nothing runs once the window is gone.
void QueryInBackground(QWidget* window, const QString& sql, std::function<void(const TQueryResult& result)> done,
                       std::function<void(const QString& error)> failed = {});

// A pick list read on demand: the first column of sql, read in the background (the button
// disabled meanwhile), then offered to the user; picked gets the chosen value. With a cache (a
// member of window) the list is read once and kept there; without one it is read at every click.
void PickFromStatement(QWidget* window, QToolButton* button, const QString& sql, QStringList* cache,
                       std::function<void(const QString& value)> picked);

}  // namespace kvt
