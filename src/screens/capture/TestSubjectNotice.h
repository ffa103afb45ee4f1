#pragma once

#include "core/capture/AnswersRow.h"

class QWidget;

namespace velmar {

class Dialogs;

// What a screen tells the user when a subject cannot take answers now (not registered, a read
// or the answers row's write failed); true, saying nothing, when the subject is ready.
bool readyOrSaidWhyNot(Dialogs &dialogs, QWidget *owner, TestSubject outcome, const QString &error);

} // namespace velmar
