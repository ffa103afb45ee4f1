#pragma once

#include <QString>

namespace velmar {

class DataStore;

enum class DeletionResult { Deleted, NotFound, Failed };

// Deletes a subject: the first IDE row, the first Answer row and the first Otherr row with the
// code, in one transaction across both files, so an error never leaves half a subject behind.
// A missing Answer or Otherr row is skipped.
DeletionResult deleteSubject(const DataStore &store, const QString &code, QString *error);

} // namespace velmar
