#pragma once

#include "screens/kit/AppContext.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmar {

class VersionCheck;
struct VersionCheckResult;

// The update screen: asks the maker's server for the newest version number. When a newer
// version exists it closes accepted, and the navigator opens the download screen.
class UpdateScreen : public QDialog
{
    Q_OBJECT
public:
    explicit UpdateScreen(AppContext &context, QWidget *parent = nullptr);
    ~UpdateScreen() override;

    // Command1.
    void checkForUpdate();

    // The caption at rest: the program title and its version.
    static QString restingCaption();

protected:
    void reject() override;

private:
    void checkEnded(const VersionCheckResult &result);
    void restore();

    AppContext &m_ctx;
    VersionCheck *m_check;
    QPushButton *m_checkButton; // Command1
    bool m_abandoned = false;   // closed while the check ran
};

} // namespace velmar
