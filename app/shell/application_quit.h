#pragma once

#include <QWidget>
#include <chrono>
#include <memory>

namespace kvt {

// How long quitting gives the windows' connections to close once their statements were stopped.
constexpr std::chrono::milliseconds kQuitConnectionsBound{1000};

// Quitting never waits for a statement: the main window and its windows are deleted (each stops
// its running statements, see TQueryTask), then their connections get up to bound to finish and
// close on their own threads. False when one is still busy then (a server that does not answer):
// the caller ends the process without waiting for it.
bool CloseApplicationWindows(std::unique_ptr<QWidget> mainWindow,
                             std::chrono::milliseconds bound = kQuitConnectionsBound);

}  // namespace kvt
