/*
 * Watches chosen input boxes and lets a keypress through only if it is a digit, Backspace, Return,
 * Enter or a key that types nothing. Any other key gets a beep and an auto-closing message on the
 * owner widget.
 */
#include "DigitKeyFilter.h"

#include "Dialogs.h"
#include "Messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmar {

// The owner is also the QObject parent, so the filter is deleted with that widget.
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
    const bool typesNothing = text.isEmpty() || !text.at(0).isPrint();
    const bool digit = text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9';
    const bool allowed = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return
                         || key->key() == Qt::Key_Enter;
    // Example: "7" passes as a digit and an arrow key passes because its text is empty. "a" falls
    // through to the beep and is swallowed by returning true, and so does a Persian digit, because
    // only '0' to '9' count.
    if (typesNothing || digit || allowed)
        return QObject::eventFilter(watched, event);
    QApplication::beep();
    m_dialogs.autoClosingMessage(m_owner, Messages::notANumber());
    return true;
}

} // namespace velmar
