/*
 * Builds what the chart screens print and export for one subject or a couple. chartOf() and
 * coupleChartOf() turn scoring into a ProfileChart. profile() and couple() start from the client
 * layout and fill it through setChartAndClinic() and captions set by control name; couple() also
 * hides the single-subject controls. picture() paints a chart into a bitmap, and exportDocument()
 * writes that bitmap and then the Word document, stopping at the first file that cannot be
 * written.
 */
#include "core/reports/ClientReport.h"

#include "base/FileNames.h"
#include "core/reports/ReportLayouts.h"
#include "core/reports/WordDocument.h"
#include "core/scoring/Factors.h"
#include "core/scoring/SubjectScoring.h"
#include "core/settings/ClinicDetails.h"
#include "core/store/SafeFile.h"

#include <QDir>
#include <QPainter>

namespace velmar::ClientReport {

namespace {

// The chart paints in twips; scaling by one over this gives the bitmap's pixels.
constexpr int kTwipsPerPixel = 15;
// The section that holds the chart, the subject's details and the clinic's name; kFooter holds the
// clinic's address and contact block.
const QString kDetail = QStringLiteral("Section1");
const QString kFooter = QStringLiteral("Section3");

// A page that carries the norm note and the warnings as text of its own draws the chart without them.
ProfileChart withoutTopStrip(ProfileChart chart)
{
    // Works on a copy, so the caller's chart keeps its note and warnings.
    chart.normNote.clear();
    chart.warnings.clear();
    return chart;
}

void setChartAndClinic(ReportLayout &report, const ProfileChart &chart, const QString &notes, const ClinicData &clinic)
{
    // The chart is painted into the report by the chart painter: vectors on paper and in PDF.
    const ProfileChart drawn = withoutTopStrip(chart);
    // The notes band gets the norm note and the warnings as text, one warning per line, which is
    // why the drawing below leaves them out.
    ReportLayouts::fillNotesBand(report, Chart::windowSize(drawn), notes, chart.normNote, chart.warnings.join(u'\n'));
    // The lambda captures its own copy of the chart, so it can paint after this function returns.
    report.setDrawing(kDetail, QStringLiteral("Image2"), Chart::windowSize(drawn), [drawn](QPainter &painter) {
        Chart::paint(painter, drawn, {ChartLook::Print, false, true});
    });
    // When the clinic's flag is off, an empty image takes the logo's place.
    report.setPicture(kDetail, QStringLiteral("Image4"), clinic.printLogo ? clinic.logo : QImage());
    report.setCaption(kDetail, QStringLiteral("Label185"), clinic.name);
    report.setCaption(kFooter, QStringLiteral("Label5"), clinic.address);
    report.setCaption(kFooter, QStringLiteral("Label9"), clinic.contactBlock);
}

// Each factor with unanswered items, named, with how they were counted: a line each.
QString unansweredNotes(const SubjectScoring &subject)
{
    QStringList notes;
    // A factor whose note is empty gets no line; when every note is empty the result is an empty
    // string.
    for (Factor f : kFactors)
        if (const QString note = subject.unansweredNote(f); !note.isEmpty())
            notes << factorName(f) + QStringLiteral(" (") + factorLetter(f) + QStringLiteral("): ") + note;
    return notes.join(u'\n');
}

} // namespace

ProfileChart chartOf(const SubjectScoring &subject)
{
    QStringList warnings;
    // A warning is added only when validity raised one; otherwise the chart carries none.
    if (subject.validity.raised())
        warnings << validityWarning(subject.validity);
    return {ChartKind::Single, subject.shownT(), {}, subject.shownRaw(), subject.normNote, warnings, {subjectCaption(subject)}};
}

ProfileChart coupleChartOf(const SubjectScoring &first, const SubjectScoring &second)
{
    // Each partner's warning in full, on a line of its own, named.
    QStringList warnings;
    // Each partner's warning is labelled with whether it is the first or the second subject.
    if (first.validity.raised())
        warnings << validityWarning(first.validity, QStringLiteral("آزمودني اول"));
    if (second.validity.raised())
        warnings << validityWarning(second.validity, QStringLiteral("آزمودني دوم"));
    return {ChartKind::Couple, first.shownT(), second.shownT(), second.shownT(), first.normNote, warnings,
            {subjectCaption(first), subjectCaption(second)}};
}

QString subjectCaption(const SubjectScoring &subject)
{
    // Joined and trimmed, so one missing name leaves no stray space. With both missing, the
    // caption is the code alone, e.g. "A12".
    const QString name = (subject.subject.firstName + u' ' + subject.subject.lastName).trimmed();
    return name.isEmpty() ? subject.code : subject.code + QStringLiteral(" - ") + name;
}

ReportLayout profile(const SubjectScoring &subject, const QString &savedInterpretation, const ClinicData &clinic)
{
    ReportLayout report = ReportLayouts::clientReportLayout();
    setChartAndClinic(report, chartOf(subject), unansweredNotes(subject), clinic);
    const SubjectDetails &d = subject.subject;
    // Each control name is paired with the text it shows, and all are set in the one loop below.
    const std::pair<const char *, QString> values[] = {
        {"Label8", savedInterpretation}, {"Label15", subject.code},      {"Label16", d.firstName + u' ' + d.lastName},
        {"Label19", d.age},              {"Label20", d.sex},              {"Label21", d.maritalStatus},
        {"Label22", d.education},        {"Label188", d.date},
    };
    for (const auto &[control, text] : values)
        report.setCaption(kDetail, QString::fromLatin1(control), text);
    // Factor T scores go to consecutive controls: Label23 for the factor numbered 0, Label24 for
    // 1, and so on.
    for (Factor f : kFactors)
        report.setCaption(kDetail, QStringLiteral("Label%1").arg(23 + int(f)), subject.shownT(f));
    // A text lengthened past the page runs on: each further page says whose it is.
    report.setContinuationHeader(QStringLiteral("كد آزمودني: %1  -  %2").arg(subject.code, (d.firstName + u' ' + d.lastName).trimmed()));
    // The same "code - name" caption that heads the chart also names the saved file.
    report.setFileName(subjectCaption(subject));
    return report;
}

ReportLayout couple(const ProfileChart &chart, const QString &coupleDetails, const ClinicData &clinic)
{
    ReportLayout report = ReportLayouts::clientReportLayout();
    setChartAndClinic(report, chart, {}, clinic);
    // Every control that shows one subject's details or T scores is hidden, so none of them
    // appears in the couple report.
    for (const char *single : {"Label2",  "Label3",  "Label4",  "Label6",  "Label7",  "Label10", "Label11",
                               "Label12", "Label13", "Label17", "Label18", "Label187", "Label8", "Label15",
                               "Label16", "Label19", "Label20", "Label21", "Label22", "Label23", "Label24",
                               "Label25", "Label26", "Label27", "Label188"})
        report.setVisible(kDetail, QString::fromLatin1(single), false);
    report.setCaption(kDetail, QStringLiteral("Label14"), coupleDetails);
    // The file name joins both partners' captions with " و " between them.
    report.setFileName(chart.subjects.join(QStringLiteral(" و ")));
    return report;
}

QImage picture(const ProfileChart &chart)
{
    QImage image(Chart::pixelSize(chart), QImage::Format_RGB32);
    // Filled white first, so any area the chart leaves unpainted is white rather than undefined
    // pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
    // The chart is painted as given, with its note and warnings unless the caller has removed
    // them. The second look flag is set here but not in the report's drawing.
    Chart::paint(painter, chart, {ChartLook::Print, true, true});
    return image;
}

QString documentText(const QString &description, const QString &savedInterpretation)
{
    // CRLF line breaks: two between the description and the interpretation.
    return description + QStringLiteral("\r\n\r\n") + savedInterpretation;
}

QString coupleDocumentText(const QString &coupleDetails)
{
    return coupleDetails + QStringLiteral("\r\n");
}

QString pictureFile(const QString &programFolder, const QString &code)
{
    // The made-safe code, with ".bmp" added, is the file's name inside the program folder.
    return QDir(programFolder).filePath(safeFileName(code) + QStringLiteral(".bmp"));
}

QString documentFile()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral(" ZEP60pic.docx"));
}

bool exportDocument(const QString &programFolder, const QString &code, const ProfileChart &chart, const QString &text,
                    const QString &documentPath, QString *error)
{
    // The bitmap leaves out the note and warnings; the document receives them as separate text
    // below.
    const QImage image = picture(withoutTopStrip(chart));
    SafeFile bitmap(pictureFile(programFolder, code));
    // A failure at any of opening, saving or committing ends the export here, so the document is
    // not written.
    if (!bitmap.open() || !image.save(&bitmap, "BMP") || !bitmap.commit()) {
        *error = bitmap.errorString();
        return false;
    }
    // The document gets the same image, a caption with the subject code, and the chart's warnings
    // and norm note beside the text.
    return writeWordDocument(documentPath, {image, QStringLiteral("نمودار نيمرخ آزمودني ") + code, chart.warnings, chart.normNote, text},
                             error);
}

} // namespace velmar::ClientReport
