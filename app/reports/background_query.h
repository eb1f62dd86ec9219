#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "db/connection.h"

class QToolButton;
class QWidget;

namespace kvt {

// Gives window a connection of its own to the database of the shared connection (same string,
// dialect and session settings), opened in the background so that a server that does not answer
// never holds the window; its statements run behind the open. A report window reads through a
// read-only one. It closes on its own thread once the window and its last request are gone.
std::shared_ptr<Connection> OpenWindowConnection(QWidget* window, bool readOnly);
// The connection of window, or of the nearest parent with one; else the shared connection. After
// the user switched databases, a window's own connection is opened again on the new one, so a
// window asks for it before each statement.
std::shared_ptr<Connection> WindowConnection(const QWidget* window);

// Runs a read on the window's connection (WindowConnection) in the background (a TQueryTask),
// so a window never waits for the database. done gets the rows on the window's thread; an error
// goes to failed, or to the error box when none is given. Nothing runs once the window is gone,
// and closing it stops the statement.
void QueryInBackground(QWidget* window, const QString& sql, std::function<void(const TQueryResult& result)> done,
                       std::function<void(const QString& error)> failed = {});

// A pick list read on demand: the first column of sql, read in the background (the button
// disabled meanwhile), then offered to the user; picked gets the chosen value. With a cache (a
// member of window) the list is read once and kept there; without one it is read at every click.
void PickFromStatement(QWidget* window, QToolButton* button, const QString& sql, QStringList* cache,
                       std::function<void(const QString& value)> picked);

}  // namespace kvt
