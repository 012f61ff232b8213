// Main-thread delivery of the serial component through the Qt event loop: every queued call is
// run from the loop's event processing, so also from the unit's main loop (processEvents).
#pragma once
#include <QObject>

#include "serial/com_dispatch.h"

class TQtComDispatcher : public QObject, public TComDispatcher {
    Q_OBJECT
public:
    // Installs itself as the component's dispatcher; lives on the thread that creates it.
    explicit TQtComDispatcher(QObject *parent = nullptr);
    ~TQtComDispatcher() override;
    void Wake() override;
    void ReportException(const std::exception &e) override;

signals:
    // The application's exception report; without a receiver the text goes to standard error.
    void exceptionRaised(const QString &message);
};
