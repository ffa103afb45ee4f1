/*
 * Filters key presses on each box passed to watch(), which installs this object as that box's
 * event filter. The filter is parented to the message owner, so it is destroyed with that widget.
 * A converted digit is re-sent as a new key event. Keys that type nothing, ASCII digits, Backspace
 * and Enter pass through, and anything else is swallowed with a beep and a message through the
 * injected Dialogs.
 */
#include "screens/kit/DigitKeyFilter.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "screens/kit/Dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmar {

DigitKeyFilter::DigitKeyFilter(Dialogs &dialogs, QWidget *messageOwner)
    : QObject(messageOwner)
    , m_dialogs(dialogs)
    , m_owner(messageOwner)
{
}

void DigitKeyFilter::watch(QWidget *box)
{
    box->installEventFilter(this);
}

bool DigitKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // A Persian keyboard's digit types the ASCII digit it stands for.
    if (const QString ascii = asciiDigits(text); ascii != text && ascii.size() == 1) {
        // The key code is derived from the converted character: for ascii "7", Qt::Key_0 + ('7' -
        // '0') gives Qt::Key_7. The new event passes through this filter again, where it is let
        // through as a digit, and the original is consumed.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_0 + (ascii.at(0).unicode() - u'0'), key->modifiers(), ascii,
                        key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(watched, &typed);
        return true;
    }
    // Empty or non-printable text (arrows, Tab, Ctrl combinations) is not treated as typing and
    // passes through.
    const bool typesNothing = text.isEmpty() || !text.at(0).isPrint();
    const bool digit = text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9';
    const bool allowed = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return
                         || key->key() == Qt::Key_Enter;
    if (typesNothing || digit || allowed)
        return QObject::eventFilter(watched, event);
    // Returning true below drops the key, so the box never sees it.
    QApplication::beep();
    m_dialogs.autoClosingMessage(m_owner, Messages::notANumber());
    return true;
}

} // namespace velmar
