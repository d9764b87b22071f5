// A request to end the program (SIGTERM, SIGHUP, SIGINT) reaches the event
// loop and closes dialogs, then the main window, as the user would.

#include "platform/TerminationSignals.h"
#include "platform/widgets/GracefulClose.h"

#include <QCloseEvent>
#include <QDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <csignal>

using namespace lumora;

namespace {

class Window : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }
};

void (*currentHandler(int signalNumber))(int)
{
    struct sigaction now = {};
    sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

} // namespace

class TerminationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalArrivesOnTheEventLoopOnce()
    {
        std::signal(SIGHUP, SIG_IGN);
        {
            TerminationSignals stop({SIGTERM, SIGHUP});
            QVERIFY(stop.isActive());
            QSignalSpy spy(&stop, &TerminationSignals::received);
            std::raise(SIGTERM);
            std::raise(SIGHUP);
            QTRY_COMPARE(spy.count(), 2);
            QCOMPARE(spy.at(0).at(0).toInt(), SIGTERM);
            QCOMPARE(spy.at(1).at(0).toInt(), SIGHUP);
            // A second signal while the close path runs ends the program.
            QVERIFY(currentHandler(SIGTERM) == SIG_DFL);

            // Only one owner of the handlers at a time.
            TerminationSignals second({SIGINT});
            QVERIFY(!second.isActive());
        }
        // The handlers in force before come back.
        QVERIFY(currentHandler(SIGHUP) == SIG_IGN);
        std::signal(SIGHUP, SIG_DFL);
    }

    void dialogsCloseBeforeTheWindow()
    {
        Window window;
        window.show();
        QDialog outer(&window);
        QDialog inner(&outer);
        bool windowOpenWhenOuterReturned = false;
        int innerResult = -1;
        QTimer::singleShot(0, &outer, [&] {
            QTimer::singleShot(0, &inner, [&] { closeGracefully(&window); });
            innerResult = inner.exec();
        });
        const int outerResult = outer.exec();
        windowOpenWhenOuterReturned = window.closes == 0;
        QCOMPARE(innerResult, int(QDialog::Rejected));
        QCOMPARE(outerResult, int(QDialog::Rejected));
        QVERIFY(windowOpenWhenOuterReturned);
        QTRY_COMPARE(window.closes, 1);
        QVERIFY(!window.isVisible());
    }

    void signalClosesTheWindow()
    {
        Window window;
        window.show();
        TerminationSignals stop({SIGTERM});
        connect(&stop, &TerminationSignals::received, &window,
                [&window] { closeGracefully(&window); });
        std::raise(SIGTERM);
        QTRY_COMPARE(window.closes, 1);
    }
};

QTEST_MAIN(TerminationTest)
#include "termination_test.moc"
