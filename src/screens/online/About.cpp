#include "screens/online/About.h"

#include "base/Twips.h"
#include "core/settings/Contrast.h"
#include "screens/kit/ScreenKit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

namespace velmar {

namespace {

// Where a credit label's right edge stands: sized to their text, the labels grow to the left, so
// that a Persian line of any length stays inside the window.
constexpr int kLabelRightTwips = 8250;
constexpr int kLabelMarginTwips = 180;

// The window's background runs from a light blue-grey down to this, its darkest.
const QColor kBackgroundEnd(190, 210, 232);

QTimer *runningTimer(QObject *owner, const char *name, int milliseconds)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(milliseconds);
    timer->start();
    return timer;
}

} // namespace

About::About(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("About"));
    setModal(true);
    setFixedSize(Twips::size(kWidthTwips, kHeightTwips));

    const AboutCredits credits = AboutCredits::load(context.programFolder);
    m_scroll = std::make_unique<CreditScroll>(credits.creditSlots(context.web), kHeightTwips);
    m_bannerAnimation = std::make_unique<BannerAnimation>(credits.bannerText());

    m_creditFont = ScreenKit::font(QStringLiteral("Arial"), 15.75, QFont::Bold);
    for (int i = 0; i < CreditScroll::kLabels; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setLayoutDirection(Qt::RightToLeft);
        m_labels[i] = label;
        ScreenKit::fixedTextColour(label, Qt::black); // on the window's own light background
        placeLabel(i);
    }

    m_banner = ScreenKit::add<QLineEdit>(
        this, {ScreenKit::Kind::LineEdit, "Text1", m_bannerAnimation->text(), {2040, 6600, 4095, 285}});
    m_banner->setReadOnly(true);
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->setLayoutDirection(Qt::LeftToRight);
    m_banner->setFocusPolicy(Qt::NoFocus);
    ScreenKit::fixedColours(m_banner, QColor(0, 0, 192), Qt::white);

    QPushButton *exit = ScreenKit::button(this, "Command1", QStringLiteral("خروج"), {6720, 6360, 915, 675});
    exit->setFont(ScreenKit::captionFont());
    ScreenKit::fixedColours(exit, Qt::black, QColor(255, 128, 128));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject); // Esc as well

    // Load.
    move(Twips::point(ScreenKit::kOpeningPlace.x(), ScreenKit::kOpeningPlace.y()));
    connect(runningTimer(this, "Timer10", 55), &QTimer::timeout, this, &About::scroll);
    connect(runningTimer(this, "Timer1", 700), &QTimer::timeout, this, &About::recolour);
    connect(runningTimer(this, "Timer3", 1), &QTimer::timeout, this, &About::closeUp);
}

About::~About() = default;

void About::placeLabel(int index)
{
    QLabel *label = m_labels[index];
    label->setText(m_scroll->text(index));
    // Sized to its text on one line; a line longer than the window allows is set smaller.
    const int room = Twips::toPixels(kLabelRightTwips - kLabelMarginTwips);
    QFont font = m_creditFont;
    while (QFontMetrics(font).horizontalAdvance(label->text()) + 4 > room && font.pointSizeF() > 8)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
    const int width = QFontMetrics(font).horizontalAdvance(label->text()) + 4;
    const int right = Twips::toPixels(kLabelRightTwips);
    // 4 px more than the line: Persian glyphs reach past the Latin face's descent.
    label->setGeometry(right - width, Twips::toPixels(m_scroll->top(index)), width, label->sizeHint().height() + 4);
}

void About::scroll()
{
    m_scroll->tick();
    for (int i = 0; i < CreditScroll::kLabels; ++i)
        placeLabel(i);
}

void About::recolour()
{
    // The changing colours, each darkened as far as it takes to read on the background's darker end.
    ScreenKit::fixedTextColour(m_labels[0], Contrast::readableOn(m_colours.next(), kBackgroundEnd));
    auto *random = QRandomGenerator::global();
    const int red = qRound(random->generateDouble() * 255);
    const int green = qRound(random->generateDouble() * 255);
    const int blue = qRound(random->generateDouble() * 255);
    ScreenKit::fixedTextColour(m_labels[2], Contrast::readableOn(QColor(red, green, blue), kBackgroundEnd));
}

void About::closeUp()
{
    m_bannerAnimation->tick();
    if (m_banner->text() != m_bannerAnimation->text())
        m_banner->setText(m_bannerAnimation->text());
}

void About::paintEvent(QPaintEvent *event)
{
    // The window's whole background: a quiet picture drawn here rather than shipped.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(236, 242, 250));
    gradient.setColorAt(1, kBackgroundEnd);
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(120, 150, 190));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    Q_UNUSED(event);
}

} // namespace velmar
