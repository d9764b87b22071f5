#pragma once

#include <QObject>
#include <initializer_list>
#include <memory>

class QSocketNotifier;

namespace lumora {

// Turns the signals that ask a program to end (SIGTERM from a session
// logout or `kill`, SIGHUP, SIGINT) into a Qt signal delivered on the event
// loop, so the reader can leave through its normal close path and save what
// is open. A signal handler may do almost nothing itself, so it only writes
// the signal number to a pipe the event loop watches.
//
// Each handler fires once: a second signal of the same kind, while the
// close path is still running, ends the program the default way. One
// instance at a time; the destructor restores the previous handlers.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::initializer_list<int> signalNumbers,
                                QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up; the program
    // then simply keeps the default behaviour.
    bool isActive() const { return active_; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    struct Saved;
    std::unique_ptr<Saved> saved_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool active_ = false;
};

} // namespace lumora
