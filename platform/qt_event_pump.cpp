/*
 * Runs the calling thread's pending Qt events, then returns.
 */
#include "platform/qt_event_pump.h"

#include <QCoreApplication>

namespace quarro {

void QtEventPump::LetEventsRun() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace quarro
