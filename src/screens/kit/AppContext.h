#pragma once

#include <QString>

namespace velmar {

class Clock;
class DataStore;
class Dialogs;
struct OnlineAccess;
class SingleInstanceGuard;
class WebAddresses;

// What every screen is handed instead of reaching for globals: the program folder and the
// services that stand between the screens and the outside world.
struct AppContext {
    QString programFolder;
    DataStore &store;
    Dialogs &dialogs;
    const WebAddresses &web;
    const Clock &clock;
    SingleInstanceGuard &instanceGuard;
    const OnlineAccess &online;
};

} // namespace velmar
