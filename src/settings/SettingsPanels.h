#pragma once

#include "shell/AppContext.h"

#include <QFrame>
#include <QImage>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace velmar {

class Frm1;
class LogoPreview;

// The settings panel (Frame8): the logo preview and switch, and the way to the other settings.
class SettingsPanel : public QFrame
{
    Q_OBJECT
public:
    SettingsPanel(AppContext &context, Frm1 &mainWindow);

    void open();
    void loadLogo();                            // start-up: the logo file into Image1 and the preview
    void showLogoFlag(const QString &stored);   // as the settings row is loaded; writes nothing
    void chooseLogo();

    bool logoFlag() const;

    static QString captionFor(bool printLogo);

private:
    void logoSwitched(bool printLogo);

    AppContext &m_ctx;
    Frm1 &m_main;
    LogoPreview *m_preview; // Picture2
    QCheckBox *m_logoSwitch; // Check1
    QImage m_loaded;         // Image1: the logo as loaded from its file
    QImage m_chosen;         // Image2: the picture chosen since the main window was loaded
};

// The clinic details panel (Frame9): name, address and the six contact lines.
class ClinicDetailsPanel : public QFrame
{
    Q_OBJECT
public:
    ClinicDetailsPanel(AppContext &context, Frm1 &mainWindow);

    void open();
    void save();
    void cancel();
    void loadRow(); // the settings row into the boxes

Q_SIGNALS:
    void nameChanged(const QString &name);

private:
    AppContext &m_ctx;
    Frm1 &m_main;
    QList<QPair<QLineEdit *, QString>> m_boxes; // box, Theme field
};

// The question editor (Frame1): one item text of QU at a time.
class QuestionEditorPanel : public QFrame
{
    Q_OBJECT
public:
    QuestionEditorPanel(AppContext &context, Frm1 &mainWindow);

    void open();
    void save();
    void cancel();

private:
    void numberChanged(const QString &text);
    void step(int delta);
    void offerToSaveEdit();

    AppContext &m_ctx;
    Frm1 &m_main;
    QLineEdit *m_number;     // Text18
    QPlainTextEdit *m_text;  // Text21
    QString m_shownNumber;   // the item whose text is in the box
};

// The theme panel (Frame6): the skin number, applied to the main window at once.
class ThemePanel : public QFrame
{
    Q_OBJECT
public:
    ThemePanel(AppContext &context, Frm1 &mainWindow);

    void open();

private:
    void numberChanged(const QString &text);
    void step(int delta);

    AppContext &m_ctx;
    Frm1 &m_main;
    QLineEdit *m_number; // Txtthema
};

} // namespace velmar
