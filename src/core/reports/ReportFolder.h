#pragma once

#include <QString>

namespace velmar {

// Where a report is saved as PDF: the file its save dialog proposes, and the folder it keeps
// from one save to the next while the program runs.
class ReportFolder
{
public:
    // «name.pdf» (the name's spaces collapsed and made safe for a file: safeFileName) in the
    // folder a report was last saved into; before any, the user's documents folder (XDG), or
    // the home folder when that folder is missing.
    QString proposedPdf(const QString &name) const;
    // A report was written to the file: its folder is proposed from now on.
    void saved(const QString &path);

    // The file a save dialog gave back, as a PDF file: ".pdf" added where it ends otherwise.
    static QString withPdfSuffix(const QString &chosen);

private:
    QString m_last;
};

} // namespace velmar
