/*
 * Builds the fixed-size modal dialog that introduces the questionnaire: four word-wrapped texts on
 * a frame with its own background colour, and one exit button. The constructor creates the labels
 * from a table of object name, text and place in twips. It then makes every label but the title
 * black and gives the title centred alignment and the caption font. event() puts the window back
 * at the opening place each time it is activated.
 */
#include "screens/online/IntroductionScreen.h"

#include "screens/kit/ScreenKit.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace velmar {

namespace {

// The reliability and validity paragraph, shown by SkinLabel1, the last row of the table below.
const QString kReliabilityAndValidity = QStringLiteral(
    "اعتبار و روايي: هنجاريابي نسخه فارسي اين پرسشنامه در سال 1380 بر روي 2000 نفر از دانشجويان دانشگاه هاي "
    "دو شهر انجام شده است. همبستگي پنج بعد اصلي پرسشنامه بين 56/0 تا 87/0 گزارش شده است. ضريب آلفاي کرونباخ "
    "عامل هاي روان نژندي، برونگرايي، انعطاف پذيري، دلپذير بودن و مسئوليت پذيري به ترتيب 86/0، 73/0، 56/0، "
    "68/0 و 87/0 به دست آمده است. روايي محتوايي آزمون از راه همبستگي ميان فرم گزارش شخصي (S) و فرم "
    "ارزيابي مشاهده گر (R) بررسي شده است که بيشترين همبستگي، 66/0، در عامل برونگرايي و کمترين آن، 45/0، "
    "در عامل دلپذير بودن به دست آمد (پژوهش هنجاريابي نسخه فارسي، 1380).");

} // namespace

IntroductionScreen::IntroductionScreen(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Frmravansanji"));
    setModal(true);
    setWindowTitle(QStringLiteral("معرفي پرسشنامه"));
    // Twips::size turns twips into a widget size; together with the fixed-size window hint, the
    // user cannot resize the dialog.
    setFixedSize(Twips::size(10875, 7995));
    setFont(ScreenKit::font(QStringLiteral("B Nazanin"), 12));

    // Place is left, top, width and height in twips: the frame starts 60 twips in and spans the
    // full 7995-twip height.
    QFrame *frame = ScreenKit::panel(this, "Frame1", {60, 0, 10755, 7995});
    frame->setFont(font());
    // Its own colour, whatever the skin gives frames.
    frame->setStyleSheet(QStringLiteral("QFrame#Frame1 { background-color: rgb(192, 192, 255); }"));

    // Each row names a label, its text and its place on the frame; the loop below turns every row
    // into one label.
    const struct {
        const char *name;
        QString text;
        ScreenKit::Place at;
    } texts[] = {
        // 30 twips higher about the same middle: skins frame a SkinLabel2 with a padding.
        {"SkinLabel2", QStringLiteral(" پرسشنامه شخصيتي پنج عاملي زپ فرم کوتاه"), {2820, 405, 5415, 540}},
        {"SkinLabel4",
         QStringLiteral("پنج عامل اصلي شخصيت عبارتند از: روان نژندي، برونگرايي، انعطاف پذيري، دلپذير بودن، مسئوليت "
                        "پذيري و باوجدان بودن"),
         {180, 960, 10395, 555}},
        {"SkinLabel5",
         QStringLiteral("نحوه تكميل پاسخنامه در اين پرسشنامه انتظار بر اين است كه به تمام سؤالات پاسخ داده شود  در "
                        "بررسي پاسخنامه اگر سؤال يا سؤالاتي بي پاسخ مشاهده شود آرمودني تشويق مي شود كه سؤالات مذكور "
                        "را تكميل نمايد در مواردي كه آزمودني نتواند تصميم بگيرد كه چه پاسخي به سؤال خاصي بدهد يا معني "
                        "يك سوال براي وي مشخص نباشد مي تواند در چنين مواردي از پاسخ خنثي استفاده كند "),
         {180, 1560, 10395, 1635}},
        {"SkinLabel1", kReliabilityAndValidity, {300, 3240, 10275, 3075}},
    };
    for (const auto &text : texts) {
        QLabel *label = ScreenKit::label(frame, text.name, text.text, text.at);
        // Long paragraphs wrap inside their fixed boxes, and the leading-and-top alignment fills
        // each box from its top on the reading side.
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    }
    // The texts on the frame's own colour are black; the title keeps the skin's colours, both of them.
    for (QLabel *label : frame->findChildren<QLabel *>())
        if (label->objectName() != u"SkinLabel2")
            ScreenKit::fixedTextColour(label, Qt::black);
    // The name must match the SkinLabel2 row of the table, since the result is used without a null
    // check.
    QLabel *title = frame->findChild<QLabel *>(QStringLiteral("SkinLabel2"));
    title->setAlignment(Qt::AlignCenter);
    // This replaces the 12-point font the frame passed on to its labels.
    title->setFont(ScreenKit::captionFont());

    QPushButton *exit = ScreenKit::button(frame, "Command1", QStringLiteral("خروج"), {4575, 6660, 1215, 1035});
    exit->setFont(ScreenKit::captionFont());
    // reject() closes the dialog with the Rejected result.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject); // Esc as well

    ScreenKit::placeScreen(*this, context.programFolder);
}

bool IntroductionScreen::event(QEvent *event)
{
    // Back to its place whenever it is activated.
    if (event->type() == QEvent::WindowActivate)
        move(Twips::point(ScreenKit::kOpeningPlace.x(), ScreenKit::kOpeningPlace.y()));
    // Every event, activation included, still goes on to QDialog's own handling.
    return QDialog::event(event);
}

} // namespace velmar
