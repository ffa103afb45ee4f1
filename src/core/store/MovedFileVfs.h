#pragma once

namespace velmar {

// The name of the SQLite file layer every connection of the program opens its files with
// (sqliteUri names it), registered on first use. It is SQLite's own unix layer with one
// difference: a connection whose file a restore has moved away from its path never takes the
// journal now at that path for its own. That journal belongs to a writer of the restored file;
// played back into the replaced file it would be lost to its writer (whose commit then fails
// although it landed) and the replaced file read as damaged.
const char *movedFileVfs();

} // namespace velmar
