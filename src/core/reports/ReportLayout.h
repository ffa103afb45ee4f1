#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace velmar {

// One item of a report section, placed in twips from the section's top-left corner.
struct ReportControl {
    enum class Kind { Label, Field, Picture, Line };

    QString name;
    Kind kind = Kind::Label;
    QRect place;              // twips; a Line runs from its top-left to its bottom-right
    QString caption;          // Label: the text shown
    QString field;            // Field: the bound field of the data source
    bool rowNumber = false;   // Field: shows the running row number (1, 2, 3 …) instead
    QImage picture;           // Picture: drawn stretched over its place
    // Picture: or a drawing of its own, painted in its units (a size of drawingSize) into the
    // place at the largest scale that keeps its shape; vectors stay vectors on paper and in PDF.
    std::function<void(QPainter &)> drawing;
    QSize drawingSize;
    bool visible = true;
    bool boxed = false;       // drawn with a rule around it (table cells)
    int rule = 10;            // the rule's width, twips
    bool wrap = false;        // text may run over several lines
    bool runsOn = false;      // wrapped text that needs more than its place runs down the page and onto the next
    Qt::Alignment alignment = Qt::AlignRight;
    qreal pointSize = 11;
    bool bold = false;
    QColor ink = Qt::black; // the text's colour, and a boxed control's rule
};

// The validity warning's dark red: 10:1 on white, so it reads on any printer, black-and-white too.
inline const QColor kWarningInk(139, 0, 0);

struct ReportSection {
    enum class Kind { ReportHeader, PageHeader, Detail, PageFooter };

    QString name; // Section1, Section2 …
    Kind kind;
    int height; // twips
    QList<ReportControl> controls;
};

// A report layout: named sections of named controls, and a data source whose rows the detail
// section repeats. Callers set the data source, then captions, pictures and visibility of named
// controls in named sections, then show or write it.
class ReportLayout
{
public:
    ReportLayout(const QString &name, const QList<ReportSection> &sections);

    const QString &name() const { return m_name; }
    // The report's own title, for its preview window and its PDF file: the caption of the
    // control named as its title (the layout's name when there is none).
    QString title() const;
    void setTitleControl(const QString &section, const QString &control);
    const QList<ReportSection> &sections() const { return m_sections; }

    void setDataSource(const QStringList &fields, const QList<QStringList> &rows);
    // Without a data source the detail section prints once; with one, once per row (none for none).
    bool hasDataSource() const { return m_hasDataSource; }
    const QList<QStringList> &rows() const { return m_rows; }
    QString value(int row, const QString &field) const;

    // False when the section has no such control.
    bool setCaption(const QString &section, const QString &control, const QString &text);
    bool setPicture(const QString &section, const QString &control, const QImage &picture);
    bool setDrawing(const QString &section, const QString &control, const QSize &size,
                    const std::function<void(QPainter &)> &drawing);
    bool setVisible(const QString &section, const QString &control, bool visible);
    bool setPlace(const QString &section, const QString &control, const QRect &place);
    const ReportControl *control(const QString &section, const QString &control) const;
    // Whose report it is, at the top of every page after the first that running text fills
    // (with the page's number of the pages); empty: none.
    void setContinuationHeader(const QString &text) { m_continuationHeader = text; }
    const QString &continuationHeader() const { return m_continuationHeader; }
    // The name a saved copy is proposed under (no suffix): whose report it is; empty: its title.
    void setFileName(const QString &name) { m_fileName = name; }
    const QString &fileName() const { return m_fileName; }

private:
    ReportControl *find(const QString &section, const QString &control);

    QString m_name;
    QList<ReportSection> m_sections;
    QString m_titleSection;
    QString m_titleControl;
    QStringList m_fields;
    QList<QStringList> m_rows;
    bool m_hasDataSource = false;
    QString m_continuationHeader;
    QString m_fileName;
};

} // namespace velmar
