/*
 * Turns a subject's readiness outcome into what the user sees: nothing when ready, a self-closing
 * notice when not registered, or a critical error box with the error's detail when a read or the
 * answers row's write failed.
 */
#include "screens/capture/TestSubjectNotice.h"

#include "base/Messages.h"
#include "screens/kit/Dialogs.h"

namespace velmar {

bool readyOrSaidWhyNot(Dialogs &dialogs, QWidget *owner, TestSubject outcome, const QString &error)
{
    switch (outcome) {
    case TestSubject::Ready:
        return true;
    case TestSubject::NotRegistered:
        dialogs.autoClosingMessage(owner, Messages::noSuchSubject());
        return false;
    case TestSubject::ReadFailed:
        dialogs.message(owner, Messages::withDetail(Messages::readFailed(), error), Messages::errorTitle(),
                        Dialogs::Icon::Critical);
        return false;
    case TestSubject::WriteFailed:
        dialogs.message(owner, Messages::withDetail(Messages::answersRowNotMade(), error), Messages::errorTitle(),
                        Dialogs::Icon::Critical);
        return false;
    }
    // Any value outside the four listed outcomes counts as not ready.
    return false;
}

} // namespace velmar
