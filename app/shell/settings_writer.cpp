/*
 * Runs each handed-over QSettings on one dedicated thread: a context object moved there receives
 * every write as a queued call, so writes run one at a time in posting order, and the destructor's
 * quit request, queued last, runs after them.
 */
#include "app/shell/settings_writer.h"

#include "app/shell/data_module.h"

namespace kvt {

TSettingsWriter::TSettingsWriter() : context_(new QObject) {
  thread_.setObjectName(QStringLiteral("settings writer"));
  context_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  thread_.start();
}

TSettingsWriter::~TSettingsWriter() {
  // Queued behind the writes handed over, so they all reach the file first.
  QMetaObject::invokeMethod(context_, [] { QThread::currentThread()->quit(); });
  thread_.wait();
}

void TSettingsWriter::Write(std::unique_ptr<QSettings> settings) {
  QSettings* moved = settings.release();
  moved->moveToThread(&thread_);
  QMetaObject::invokeMethod(context_, [moved] {
    moved->sync();
    ProtectUserSettingsFile(*moved);
    delete moved;
  });
}

}  // namespace kvt
