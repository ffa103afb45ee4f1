#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTimer;

namespace velmar {

class PictureButton;

// The exit prompt: "are you sure?", a tick box asking for a backup copy, a confirm and a cancel
// picture button that light up under the mouse and take Tab, Space and Return. Esc confirms.
class ExitPrompt : public QWidget
{
    Q_OBJECT
public:
    explicit ExitPrompt(QWidget *parent = nullptr);

    // Where the prompt stands (twips from the screen's corner): 2500 from the top as it opens,
    // 1500 when the main window unloads asking to leave (MainWindow::OnClose::AskToLeave).
    void placeAt(int topTwips);

    void confirm();
    void cancel();

    static QString caption() { return QStringLiteral(" تهيه نسخه پشتيبان"); }

Q_SIGNALS:
    // Leave the program; with a backup first when the tick box was ticked.
    void confirmed(bool backUpFirst);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void highlight(bool confirmButton, bool cancelButton);
    void animateCaption();
    // Under a screen reader the captions stand still (each change would be spoken); says so.
    bool holdCaption();

    QCheckBox *m_backUp;    // Check1
    PictureButton *m_confirm; // k1
    PictureButton *m_cancel;  // c1
    QPushButton *m_escape;  // Command1
    QTimer *m_timer2;
    QTimer *m_timer3;
    QTimer *m_captionTimer; // tmCaptionAnimate
};

} // namespace velmar
