/*
 * Holds a report layout's sections and its data source, and edits controls by section name and
 * control name. Every setter goes through find and returns whether it found the control; when it
 * finds none, the setter changes nothing. value reads one cell of a row by field name. It gives an
 * empty string for a row out of range, an unknown field or a row shorter than the field list.
 */
#include "core/reports/ReportLayout.h"

namespace velmar {

ReportLayout::ReportLayout(const QString &name, const QList<ReportSection> &sections)
    : m_name(name)
    , m_sections(sections)
{
}

QString ReportLayout::title() const
{
    // With no title control set, or names that match no control, control returns null and the
    // layout's name is used.
    const ReportControl *c = control(m_titleSection, m_titleControl);
    return c ? c->caption.trimmed() : m_name;
}

void ReportLayout::setTitleControl(const QString &section, const QString &control)
{
    m_titleSection = section;
    m_titleControl = control;
}

void ReportLayout::setDataSource(const QStringList &fields, const QList<QStringList> &rows)
{
    m_fields = fields;
    m_rows = rows;
    m_hasDataSource = true;
}

QString ReportLayout::value(int row, const QString &field) const
{
    const qsizetype column = m_fields.indexOf(field);
    // An unknown field makes indexOf return -1. A row with fewer cells than there are fields reads
    // as empty past its end, instead of indexing out of range.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return {};
    return m_rows.at(row).at(column);
}

ReportControl *ReportLayout::find(const QString &section, const QString &control)
{
    // Sections that share a name are each searched in turn, and the first control with a matching
    // name wins. A duplicate control name in the same section is never reached.
    for (ReportSection &s : m_sections) {
        if (s.name != section)
            continue;
        for (ReportControl &c : s.controls)
            if (c.name == control)
                return &c;
    }
    return nullptr;
}

const ReportControl *ReportLayout::control(const QString &section, const QString &control) const
{
    // The const lookup reuses the non-const search and hands the result back as const, so callers
    // of control cannot change the control through it.
    return const_cast<ReportLayout *>(this)->find(section, control);
}

bool ReportLayout::setCaption(const QString &section, const QString &control, const QString &text)
{
    ReportControl *c = find(section, control);
    if (c)
        c->caption = text;
    return c;
}

bool ReportLayout::setPlace(const QString &section, const QString &control, const QRect &place)
{
    ReportControl *c = find(section, control);
    if (c)
        c->place = place;
    return c;
}

bool ReportLayout::setPicture(const QString &section, const QString &control, const QImage &picture)
{
    ReportControl *c = find(section, control);
    if (c)
        c->picture = picture;
    return c;
}

bool ReportLayout::setDrawing(const QString &section, const QString &control, const QSize &size,
                              const std::function<void(QPainter &)> &drawing)
{
    ReportControl *c = find(section, control);
    if (c) {
        c->drawing = drawing;
        c->drawingSize = size;
    }
    return c;
}

bool ReportLayout::setVisible(const QString &section, const QString &control, bool visible)
{
    ReportControl *c = find(section, control);
    if (c)
        c->visible = visible;
    return c;
}

} // namespace velmar
