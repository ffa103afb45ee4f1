#pragma once

#include <QByteArray>

#include <functional>

namespace velmar {

// Whether the system knows of a network connection. It never waits for the network: a system
// that cannot tell counts as connected, and the fetch that follows decides.
bool systemConnectionAvailable();

// How the screens reach the maker's server: the connection test, the public key that an
// installer's signature must verify against, and how long a transfer may go without data. The
// program uses the system's test and the key it was built with; tests put their own in place.
struct OnlineAccess {
    std::function<bool()> connected = systemConnectionAvailable;
    QByteArray installerKey;  // 32 bytes; empty: no installer is ever started
    int silenceLimitMs = 30000;

    static OnlineAccess system(); // the system's test and the built-in key
};

} // namespace velmar
