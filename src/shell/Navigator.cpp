#include "Navigator.h"

#include "Dialogs.h"
#include "Frm1.h"
#include "capture/FrmFile.h"
#include "capture/FrmTest.h"
#include "capture/Frmpas2.h"
#include "scoring/FrmkLID.h"
#include "subjects/FrmCode.h"

namespace velmar {

Navigator::Navigator(AppContext &context)
    : m_ctx(context)
{
}

Navigator::~Navigator() = default;

Frm1 *Navigator::load()
{
    m_main = std::make_unique<Frm1>(m_ctx);
    connect(m_main.get(), &Frm1::testRequested, this, &Navigator::openTest);
    connect(m_main.get(), &Frm1::keyingRequested, this, &Navigator::openKeying);
    connect(m_main.get(), &Frm1::lookupRequested, this, &Navigator::openLookup);
    connect(m_main.get(), &Frm1::answerSheetRequested, this, &Navigator::openAnswerSheet);
    connect(m_main.get(), &Frm1::spreadsheetImportRequested, this, &Navigator::openSpreadsheetImport);
    connect(m_main.get(), &Frm1::exitRequested, this, &Navigator::leave);
    return m_main.get();
}

bool Navigator::start()
{
    if (!load()->startUp())
        return false;
    m_main->show();
    return true;
}

void Navigator::openTest(const QString &code)
{
    if (!m_test)
        m_test = new FrmTest(m_ctx, m_main.get());
    m_test->runFor(code);
}

void Navigator::openKeying()
{
    auto *keying = new FrmkLID(m_ctx);
    keying->setAttribute(Qt::WA_DeleteOnClose);
    connect(keying, &FrmkLID::closed, m_main.get(), &QWidget::show);
    keying->show();
    m_main->hide();
}

void Navigator::openLookup()
{
    auto *lookup = new FrmCode(m_ctx);
    lookup->setAttribute(Qt::WA_DeleteOnClose);
    lookup->show();
    m_main->setExitPromptFlag(QStringLiteral("1"));
    m_main->hide();
    // Deleted once the click that asked for it has returned.
    m_main.release()->deleteLater();
    connect(lookup, &FrmCode::closed, this, [this] {
        if (!start())
            m_main.reset();
    });
}

void Navigator::openAnswerSheet()
{
    Frmpas2 sheet(m_ctx, m_main.get());
    sheet.exec();
}

void Navigator::openSpreadsheetImport()
{
    FrmFile import(m_ctx, m_main.get());
    import.exec();
}

void Navigator::leave()
{
    // The exit prompt with its backup offer takes this over; until then leaving ends the program.
    m_ctx.dialogs.endProgram(0);
}

} // namespace velmar
