#pragma once

#include <QString>

namespace velmar {

class DataStore;

// Sweeps the temporary files that killed writes left, creates what a first start needs
// (database files, skin choice and shipped skins) and opens the data store. On failure,
// message holds the Persian text for the user. Sets the process umask to 077 first: the
// program and velmar-cli both pass through here.
bool prepareProgramFolder(DataStore &store, QString *message);

} // namespace velmar
