#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace velmar {

// While it lives, SIGINT and SIGTERM no longer end the process at once: each is handed to
// stopped() from the event loop, so that a long command can stop cleanly and leave no partial
// file. The handlers that were there before come back when it goes.
class StopSignals
{
public:
    explicit StopSignals(std::function<void(int signalNumber)> stopped);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // The last signal received; 0 while there was none.
    int received() const { return m_received; }

private:
    std::function<void(int)> m_stopped;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_received = 0;
};

} // namespace velmar
