#include "app/ExitPrompt.h"

#include "screens/kit/ScreenKit.h"
#include "screens/kit/ScreenReader.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

namespace velmar {

namespace {

using ScreenKit::Place;

constexpr QSize kPicture{96, 35};
constexpr int kLeft = 5000, kOpeningTop = 2500;

// A picture button's face: its sign on the right, its word beside it, right to left.
QPixmap buttonPicture(bool confirm, bool lit)
{
    QPixmap picture(kPicture);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face = lit ? QColor(255, 250, 205) : QColor(236, 244, 244);
    const QColor edge = lit ? QColor(200, 120, 0) : QColor(90, 120, 120);
    p.setPen(QPen(edge, lit ? 2 : 1));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(1, 1, kPicture.width() - 2, kPicture.height() - 2), 6, 6);

    const QRectF sign(kPicture.width() - 31, 6, 23, 23);
    if (confirm) {
        QPainterPath tick;
        tick.moveTo(sign.left() + 3, sign.center().y());
        tick.lineTo(sign.left() + 9, sign.bottom() - 3);
        tick.lineTo(sign.right() - 2, sign.top() + 3);
        p.setPen(QPen(lit ? QColor(0, 150, 0) : QColor(0, 110, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? QColor(230, 0, 0) : QColor(180, 0, 0));
        p.drawEllipse(sign);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(sign.left() + 4, sign.center().y() - 2.5, sign.width() - 8, 5));
    }

    p.setFont(ScreenKit::font(QStringLiteral("B Nazanin"), 11, QFont::Bold));
    p.setPen(lit ? QColor(120, 40, 0) : QColor(30, 50, 50));
    p.setLayoutDirection(Qt::RightToLeft);
    p.drawText(QRectF(6, 0, kPicture.width() - 40, kPicture.height()), Qt::AlignCenter,
               confirm ? QStringLiteral("تأييد") : QStringLiteral("انصراف"));
    return picture;
}

} // namespace

// A picture that is a real button: it takes Tab and Space (and Return, as every button), a screen reader reads its
// word, and it shows its lit face while the prompt says so (under the mouse).
class PictureButton : public QAbstractButton
{
public:
    PictureButton(QWidget *parent, const char *name, const Place &at, bool confirm)
        : QAbstractButton(parent)
        , m_normal(buttonPicture(confirm, false))
        , m_lit(buttonPicture(confirm, true))
    {
        ScreenKit::place(this, {ScreenKit::Kind::Frame, name, {}, at});
        setAccessibleName(confirm ? QStringLiteral("تأييد") : QStringLiteral("انصراف"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus); // a click leaves focus where it was, as the picture did
        setMouseTracking(true);
    }

    void setLit(bool lit)
    {
        if (lit == property("lit").toBool())
            return;
        setProperty("lit", lit);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPixmap &face = property("lit").toBool() ? m_lit : m_normal;
        QRect at(QPoint(), kPicture);
        at.moveCenter(rect().center());
        p.drawPixmap(at, face);
        // The keyboard's place, shown once the keyboard has moved focus.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(at.adjusted(3, 3, -4, -4)); // inside the face: the picture fills the button
        }
    }

private:
    QPixmap m_normal;
    QPixmap m_lit;
};

ExitPrompt::ExitPrompt(QWidget *parent)
    // A window of its own, not a tool window: with the main window unloaded it is what keeps
    // the program running (a tool window would not count, and the program would end at once).
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("exitpro"));
    setFixedSize(Twips::size(4320, 3360));
    setMouseTracking(true);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#exitpro { background-color: rgb(0, 192, 192); }"
                                 "QCheckBox#Check1 { background-color: rgb(192, 255, 255); color: rgb(128, 64, 64); }"));
    setFont(ScreenKit::captionFont());

    // The title keeps the caption's leading blank; the tick box shows the words alone.
    using ScreenKit::Kind;
    const QList<QWidget *> made = ScreenKit::addControls(
        this, {{Kind::Label, "Label1", QStringLiteral("آيا براي خروج از برنامه اطمينان داريد"), {360, 585, 3735, 855}}, // above the tick box
               {Kind::CheckBox, "Check1", caption().trimmed(), {840, 1440, 2475, 375}}});
    auto *question = static_cast<QLabel *>(made.at(0));
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    m_backUp = static_cast<QCheckBox *>(made.at(1));

    m_confirm = new PictureButton(this, "k1", {2460, 2220, 1440, 525}, true);
    m_cancel = new PictureButton(this, "c1", {360, 2220, 1440, 525}, false);
    for (PictureButton *button : {m_confirm, m_cancel})
        button->installEventFilter(this);
    connect(m_confirm, &QAbstractButton::clicked, this, &ExitPrompt::confirm);
    connect(m_cancel, &QAbstractButton::clicked, this, &ExitPrompt::cancel);

    // The window's cancel button, out of sight and hidden: Esc presses it, and it confirms.
    m_escape = ScreenKit::button(this, "Command1", QString(), {-2000, -2000, 100, 100});
    m_escape->setFocusPolicy(Qt::NoFocus);
    m_escape->hide();
    connect(m_escape, &QPushButton::clicked, this, &ExitPrompt::confirm);

    // The caption's animation: the tick box caption alternates about every half second.
    const auto timer = [this](const char *name) {
        auto *made = new QTimer(this);
        made->setObjectName(QString::fromLatin1(name));
        made->setInterval(500);
        made->start();
        return made;
    };
    m_timer2 = timer("Timer2");
    m_timer3 = timer("Timer3");
    m_captionTimer = timer("tmCaptionAnimate");
    connect(m_timer2, &QTimer::timeout, this, [this] {
        if (holdCaption())
            return;
        setWindowTitle(caption());
        m_timer3->start();
        m_timer2->stop();
    });
    connect(m_timer3, &QTimer::timeout, this, [this] {
        if (holdCaption())
            return;
        setWindowTitle(QStringLiteral("پشتيبان گيري"));
        m_timer2->start();
        m_timer3->stop();
    });
    connect(m_captionTimer, &QTimer::timeout, this, &ExitPrompt::animateCaption);

    highlight(false, false);
    holdCaption();
    placeAt(kOpeningTop);
}

void ExitPrompt::placeAt(int topTwips)
{
    move(Twips::point(kLeft, topTwips));
}

bool ExitPrompt::holdCaption()
{
    if (!ScreenReader::isActive())
        return false;
    setWindowTitle(caption());
    m_backUp->setText(caption().trimmed());
    return true;
}

void ExitPrompt::animateCaption()
{
    if (holdCaption())
        return;
    if (windowTitle().size() < 2)
        setWindowTitle(caption());
    else
        m_backUp->setText(windowTitle().trimmed());
}

void ExitPrompt::highlight(bool confirmButton, bool cancelButton)
{
    m_confirm->setLit(confirmButton);
    m_cancel->setLit(cancelButton);
}

bool ExitPrompt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        if (watched == m_confirm)
            highlight(true, false);
        else if (watched == m_cancel)
            highlight(false, true);
    }
    return QWidget::eventFilter(watched, event);
}

void ExitPrompt::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_escape->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExitPrompt::mouseMoveEvent(QMouseEvent *event)
{
    // The bare window puts both pictures back to normal.
    highlight(false, false);
    QWidget::mouseMoveEvent(event);
}

void ExitPrompt::confirm()
{
    Q_EMIT confirmed(m_backUp->isChecked());
}

void ExitPrompt::cancel()
{
    Q_EMIT cancelled();
}

} // namespace velmar
