#pragma once

#include "core/online/AboutCredits.h"
#include "screens/kit/AppContext.h"

#include <QDialog>
#include <QFont>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QTimer;

namespace velmar {

// The about screen: the program's credits rolling upwards, the first credit label changing
// colour, and a banner whose letters close up into a sentence naming the program's maker.
class About : public QDialog
{
    Q_OBJECT
public:
    explicit About(AppContext &context, QWidget *parent = nullptr);
    ~About() override;

    static constexpr int kWidthTwips = 8430, kHeightTwips = 7200;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void scroll();   // Timer10
    void recolour(); // Timer1
    void closeUp();  // Timer3
    void placeLabel(int index);

    std::array<QLabel *, CreditScroll::kLabels> m_labels{}; // Label1 … Label4
    QLineEdit *m_banner;                                    // Text1
    std::unique_ptr<CreditScroll> m_scroll;
    std::unique_ptr<BannerAnimation> m_bannerAnimation;
    CreditColours m_colours;
    QFont m_creditFont; // Arial 15.75 bold
};

} // namespace velmar
