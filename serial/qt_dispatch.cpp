/*
 * Connects the serial component's dispatcher to Qt. Construction installs this object as the
 * dispatcher and destruction removes it. Wake queues a drain on the object's thread, and
 * exceptions go to a connected signal, otherwise to the base report.
 */
#include "serial/qt_dispatch.h"

#include <QMetaMethod>
#include <QMetaObject>

TQtComDispatcher::TQtComDispatcher(QObject *parent) : QObject(parent)
{
    ComSetDispatcher(this);
}

TQtComDispatcher::~TQtComDispatcher()
{
    ComSetDispatcher(nullptr);
}

void TQtComDispatcher::Wake()
{
    QMetaObject::invokeMethod(this, [] { ComDispatchDrain(); }, Qt::QueuedConnection);
}

void TQtComDispatcher::ReportException(const std::exception &e)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&TQtComDispatcher::exceptionRaised)))
        emit exceptionRaised(QString::fromLocal8Bit(e.what()));
    else
        TComDispatcher::ReportException(e);
}
