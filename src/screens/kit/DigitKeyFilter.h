#pragma once

#include <QObject>

class QWidget;

namespace velmar {

class Dialogs;

// The number boxes' key rule: digits, Backspace and Enter pass (as do keys that type nothing,
// such as arrows and Tab); a Persian or Arabic-Indic digit types its ASCII digit; any other key
// is discarded with a beep and the auto-closing message "شما بايد عدد وارد كنيد".
class DigitKeyFilter : public QObject
{
    Q_OBJECT
public:
    DigitKeyFilter(Dialogs &dialogs, QWidget *messageOwner);
    void watch(QWidget *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Dialogs &m_dialogs;
    QWidget *m_owner;
};

} // namespace velmar
