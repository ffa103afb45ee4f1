#pragma once

#include "core/store/Backup.h"
#include "screens/kit/AppContext.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace velmar {

// The backup screen: copies the subjects database to a dated backup file, or a backup file back
// over it. Reached from the exit prompt; a successful copy, and closing the screen, end the program.
class BackupScreen : public QWidget
{
    Q_OBJECT
public:
    explicit BackupScreen(AppContext &context, QWidget *parent = nullptr);

    void chooseBackupTarget();  // b1
    void chooseRestoreSource(); // b2
    void backUp();              // VisualButtonEx2
    void restore();             // VisualButtonEx3

    static QString caption() { return QStringLiteral("Back up ...  Reastor"); }
    static QStringList helpLines();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showClock();
    // Runs one copy with the buttons disabled and its progress on the bar.
    template<typename Copy>
    auto copying(Copy copy);
    void showCopyFailure(const QString &error);
    // The passphrase typed twice alike; empty when cancelled or when the two differ (said so).
    QByteArray newPassphrase();
    RestoreResult restoreFrom(const QString &source, const QByteArray &passphrase);
    // The question when the backup's norm table differs from the one in use; No keeps it.
    std::optional<RestoreNorms> chooseNorms(const StoredNormTable &backup, const StoredNormTable &inUse);
    void leave();
    void showHelp();

    AppContext &m_ctx;
    QLineEdit *m_target;   // Text1
    QLineEdit *m_source;   // Text2
    QCheckBox *m_encrypt;
    QLabel *m_date;        // Label1
    QLabel *m_clock;       // Label2
    QLabel *m_loadDate;    // Label3
    QFrame *m_help;        // Frame1
    QProgressBar *m_progress;
    QList<QPushButton *> m_buttons;
    QTimer *m_clockTimer;  // Timer1
    bool m_busy = false;
};

} // namespace velmar
