/*
 * Routes SIGINT and SIGTERM through a self-pipe: the signal handler writes the signal number as
 * one byte, and a QSocketNotifier on the pipe's read end hands it to the stopped callback from the
 * event loop. The constructor makes the pipe, then the notifier, then installs the handlers. The
 * destructor puts the saved handlers back before closing the pipe. The pipe, the saved actions and
 * the signal list are file-level state shared by the handler and the instance.
 */
#include "cli/StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmar {

namespace {

// The handler can only write to a pipe; the event loop reads it.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

void handle(int number)
{
    // errno is saved and put back because write can change it under the code the signal
    // interrupted.
    const int saved = errno;
    const char byte = char(number);
    // The pipe is non-blocking, so when it is full the byte is dropped instead of stalling the
    // handler.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(std::function<void(int)> stopped)
    : m_stopped(std::move(stopped))
{
    // On failure no notifier exists, so the destructor returns early and no handler was installed.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their usual effect
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        // Drains every pending byte; the non-blocking read returns -1 once the pipe is empty,
        // ending the loop.
        while (::read(g_pipe[0], &byte, 1) == 1) {
            m_received = static_cast<unsigned char>(byte);
            m_stopped(m_received);
        }
    });
    struct sigaction action = {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupted resume.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    // Handlers are restored before the pipe closes, so a late signal cannot write to a closed
    // descriptor.
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace velmar
