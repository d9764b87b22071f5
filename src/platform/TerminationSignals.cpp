#include "platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace lumora {

namespace {

// Written by the handler, read by the event loop. Only one instance owns it.
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a wake-up; dropping this byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

struct TerminationSignals::Saved {
    int readEnd = -1;
    std::vector<std::pair<int, struct sigaction>> previous;
};

TerminationSignals::TerminationSignals(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), saved_(std::make_unique<Saved>())
{
    if (writeEnd != -1)
        return; // another instance owns the handlers
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    saved_->readEnd = fds[0];
    writeEnd = fds[1];

    for (const int signalNumber : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        // Restart interrupted calls; a second signal ends the program.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        struct sigaction previous = {};
        if (::sigaction(signalNumber, &action, &previous) == 0)
            saved_->previous.emplace_back(signalNumber, previous);
    }
    notifier_ = std::make_unique<QSocketNotifier>(saved_->readEnd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    active_ = !saved_->previous.empty();
}

TerminationSignals::~TerminationSignals()
{
    if (saved_->readEnd == -1)
        return;
    for (const auto& [signalNumber, previous] : saved_->previous)
        ::sigaction(signalNumber, &previous, nullptr);
    notifier_.reset();
    ::close(writeEnd);
    ::close(saved_->readEnd);
    writeEnd = -1;
}

void TerminationSignals::readPipe()
{
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(saved_->readEnd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            Q_EMIT received(bytes[i]);
    }
}

} // namespace lumora
