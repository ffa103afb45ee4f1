#pragma once

#include "core/settings/ClinicDetails.h"
#include "screens/kit/AppContext.h"
#include "screens/kit/ScreenKit.h"

#include <QFrame>
#include <QImage>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace velmar {

class LogoPreview;
class RecordSet;

// The settings panel (Frame8): the logo preview and switch, and the way to the other settings,
// which the main window opens when asked.
class SettingsPanel : public QFrame
{
    Q_OBJECT
public:
    SettingsPanel(AppContext &context, QWidget *mainWindow);

    void open();
    // Start-up: the logo file goes into Image1 and the preview when the panel is first shown.
    void loadLogo();
    void showLogoFlag(const QString &stored);   // as the settings row is loaded; writes nothing
    void chooseLogo();

    bool logoFlag() const;

    static QString captionFor(bool printLogo);

Q_SIGNALS:
    void themeRequested();
    void clinicDetailsRequested();
    void questionsRequested();
    void clinicStatisticsRequested();
    void sharedDatabaseRequested();
    void closeRequested();
    // Choosing a logo keeps this panel alone on the window.
    void closeOthersRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void logoSwitched(bool printLogo);
    void readLogo();

    AppContext &m_ctx;
    ClinicSettings m_settings; // the logo flag's row
    LogoPreview *m_preview;    // Picture2
    QCheckBox *m_logoSwitch;   // Check1
    QImage m_loaded;           // Image1: the logo as loaded from its file
    QImage m_chosen;           // Image2: the picture chosen since the main window was loaded
    bool m_logoWanted = false; // loadLogo() asked; read on the first showing
};

// The clinic details panel (Frame9): name, address and the six contact lines.
class ClinicDetailsPanel : public ScreenKit::LazyPanel
{
    Q_OBJECT
public:
    ClinicDetailsPanel(AppContext &context, QWidget *mainWindow);

    void save();
    void cancel();
    void loadRow(); // the settings row into the boxes

Q_SIGNALS:
    void nameChanged(const QString &name);
    void saved();

private:
    // The boxes hold the stored row from the start: a save before any opening keeps it as it is.
    void buildContents() override;
    void opened() override;
    AppContext &m_ctx;
    ClinicSettings m_settings; // Adodc1: the settings row
    QList<QPair<QLineEdit *, QString>> m_boxes; // box, Theme field
};

// The question editor (Frame1): one item text of QU at a time.
class QuestionEditorPanel : public ScreenKit::LazyPanel
{
    Q_OBJECT
public:
    QuestionEditorPanel(AppContext &context, QWidget *mainWindow);
    ~QuestionEditorPanel() override;

    // Stores the shown item's text; with no item shown yet, nothing.
    void save();
    void cancel();

private:
    void buildContents() override;
    void opened() override; // item 1
    void numberChanged(const QString &text);
    void next();
    void back();
    void step(int delta);
    void offerToSaveEdit();
    RecordSet &items();

    AppContext &m_ctx;
    std::unique_ptr<RecordSet> m_items; // Adodc12: the item texts, opened on first use
    QLineEdit *m_number = nullptr;    // Text18
    QPlainTextEdit *m_text = nullptr; // Text21
    QString m_shownNumber;   // the item whose text is in the box
};

// The theme panel (Frame6): the skin number, applied to the main window at once.
class ThemePanel : public ScreenKit::LazyPanel
{
    Q_OBJECT
public:
    ThemePanel(AppContext &context, QWidget *mainWindow);

Q_SIGNALS:
    // The main window wears the skin from now on.
    void skinChosen(const QString &styleSheet);

private:
    void buildContents() override;
    void opened() override; // the current skin, applied again
    void numberChanged(const QString &text);
    void next();
    void back();
    void step(int delta);

    AppContext &m_ctx;
    QLineEdit *m_number = nullptr; // Txtthema
};

} // namespace velmar
