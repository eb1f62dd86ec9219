#pragma once

class QWidget;

namespace kvt {

class TImportJob;

// Runs the job on a worker thread while a modal progress dialog shows where it stands; the
// dialog's "Cancel" cancels the job. Returns when the job has ended, rethrowing its error as
// TError on the calling thread. User-interface thread only.
void RunImportJob(QWidget* parent, TImportJob& job);

}  // namespace kvt
