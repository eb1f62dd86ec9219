#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kvt {

class TImportJob;

// Runs the job on a worker thread while a modal progress dialog shows where it stands; the
// dialog's "Cancel" cancels the job. Returns when the job has ended, rethrowing its error as
// TError on the calling thread. The calling thread's events keep running meanwhile (the dialog's
// loop). User-interface thread only.
void RunImportJob(QWidget* parent, TImportJob& job);

// The same for database work without progress (deleting days, creating or emptying the tables):
// work runs on a worker thread, where it may wait for the connection, while the dialog shows
// title and text with a running bar and no Cancel.
void RunBusyWork(QWidget* parent, const QString& title, const QString& text,
                 const std::function<void()>& work);

}  // namespace kvt
