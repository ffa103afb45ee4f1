#pragma once

#include "screens/kit/AppContext.h"

#include <QDialog>

namespace velmar {

// The questionnaire's introduction: its five factors, how to fill in the answer sheet, and its
// reliability and validity.
class IntroductionScreen : public QDialog
{
    Q_OBJECT
public:
    explicit IntroductionScreen(AppContext &context, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

} // namespace velmar
