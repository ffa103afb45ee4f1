#pragma once

#include "screens/kit/AppContext.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace velmar {

class FileDownloader;
class HttpFetch;

// The download screen: fetches the new installer into the program folder with a progress bar
// and a percentage, and cancels on demand; the window stays live throughout. A complete
// installer is announced, started and the program ended only when its signature verifies
// against the key this program trusts; otherwise the file is removed and the user told why.
class Progress : public QDialog
{
    Q_OBJECT
public:
    explicit Progress(AppContext &context, QWidget *parent = nullptr);
    ~Progress() override;

    // cmdUpdate: download, or cancel the running download.
    void downloadOrCancel();
    // Where the installer goes: the program folder and the name at the end of its address.
    QString destination() const;

    static QString caption() { return QStringLiteral("Downloading File ... "); }
    static QString downloadCaption() { return QStringLiteral("دانلود"); }
    static QString cancelCaption() { return QStringLiteral("انصراف"); }

protected:
    // Closing the screen cancels a running download; its partial file goes with it.
    void reject() override;

private:
    void showProgress(const QString &percent);
    void showError(const QString &message);
    void downloadEnded(bool complete);
    void signatureArrived();

    AppContext &m_ctx;
    FileDownloader *m_downloader;
    HttpFetch *m_signatureFetch;
    QFrame *m_bar;            // I1
    QLabel *m_percentage;     // SkinLabel4
    QLineEdit *m_address;     // Text
    QPushButton *m_download;  // cmdUpdate
    QTimer *m_refresh;        // Timer1
    QString m_lastPercent;
    bool m_closed = false;
};

} // namespace velmar
