#pragma once

#include "core/reports/ProfileChart.h"
#include "core/reports/ReportLayout.h"

#include <QImage>
#include <QString>

namespace velmar {

struct ClinicData;
struct SubjectScoring;

// The client's report and Word document: what the chart screens print and export, and what
// velmar-cli report and docx write.
namespace ClientReport {

// A subject's chart, or a couple's: the scores, which norms gave them, and a validity warning
// when a protocol raised one.
ProfileChart chartOf(const SubjectScoring &subject);
ProfileChart coupleChartOf(const SubjectScoring &first, const SubjectScoring &second);
// Whose chart it is: the code and the name ("code - first last"; the code alone without a name).
QString subjectCaption(const SubjectScoring &subject);

// The one-page report (clientReportLayout) of one subject: the chart in the print look without its title,
// the subject's details and T scores, the saved interpretation (running onto a second page
// when long), the clinic's name, address, contact block and, with its flag, its logo.
ReportLayout profile(const SubjectScoring &subject, const QString &savedInterpretation, const ClinicData &clinic);
// The couple's report: the couple chart and the couple's details text; every single-subject
// item is hidden.
ReportLayout couple(const ProfileChart &chart, const QString &coupleDetails, const ClinicData &clinic);

// The chart as the export pictures it: the print look with the title, at the window's pixels.
QImage picture(const ProfileChart &chart);

// The document's text after its picture: the description line, two line breaks and the saved
// interpretation; for a couple, the couple details text and one line break.
QString documentText(const QString &description, const QString &savedInterpretation);
QString coupleDocumentText(const QString &coupleDetails);

// The picture file of the export, in the program folder, named by the subject code: a code that
// holds a path separator, ".." or a character no file name may hold is made safe (safeFileName),
// so the file never lands outside the folder.
QString pictureFile(const QString &programFolder, const QString &code);
// Where the export writes its document: " ZEP60pic.docx" in the user's home folder.
QString documentFile();

// The export's steps that write files: the picture file, then the document. False, with the
// reason, when either cannot be written.
bool exportDocument(const QString &programFolder, const QString &code, const ProfileChart &chart, const QString &text,
                    const QString &documentPath, QString *error);

} // namespace ClientReport

} // namespace velmar
