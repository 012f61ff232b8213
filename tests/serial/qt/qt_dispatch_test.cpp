// Serial events reach their handlers through the Qt event loop, on the thread that runs it.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "../pty_fixture.h"
#include "serial/qt_dispatch.h"
#include "serial/serial_port.h"

namespace {

using QtDispatchTest = PtyTest;

} // namespace

TEST_F(QtDispatchTest, ReceivedBytesArriveFromTheEventLoopOnTheMainThread)
{
    int argc = 1;
    char name[] = "qt_dispatch_test";
    char *argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, so both live in this frame for as long
    // as the application does.
    QCoreApplication app(argc, argv);
    TQtComDispatcher dispatcher;
    TComPort port;
    port.SetPort(device_);
    std::string got;
    std::thread::id handler_thread;
    // The handler reads exactly the count it is told of and records which thread called it, so the
    // test can compare that thread with its own.
    port.OnRxChar = [&](TObject *, int32_t count) {
        handler_thread = std::this_thread::get_id();
        std::string buf(size_t(count), '\0');
        got.append(buf.data(), size_t(port.Read(buf.data(), count)));
    };
    port.Open();
    send("$GPGGA");
    QElapsedTimer t;
    t.start();
    // Runs the Qt event loop in 10 ms slices, for at most 2 s, until all six bytes have been read;
    // the handler is expected to run from inside these calls.
    while (got.size() < 6 && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(got, "$GPGGA");
    EXPECT_EQ(handler_thread, std::this_thread::get_id());

    QString reported;
    // A reported EComPort is expected to come out as the dispatcher's exceptionRaised signal,
    // carrying the exception's message text.
    QObject::connect(&dispatcher, &TQtComDispatcher::exceptionRaised, [&](const QString &m) { reported = m; });
    ComReportException(EComPort(CE_OPEN_FAILED, 2));
    EXPECT_EQ(reported.toStdString(), "Unable to open com port (win error code: 2)");
    port.Close();
}
