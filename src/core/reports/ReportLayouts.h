#pragma once

#include "core/reports/ReportLayout.h"

#include <QSize>

namespace velmar {

struct ClinicData;

namespace ReportLayouts {

// The one-page single-subject report: its data source is the settings table (one row).
ReportLayout clientReportLayout();

// Fills the client report's notes beside the chart (of chartSize, in its units), each part as
// tall as its wrapped text and left out when empty: the validity warning in its dark red box,
// the factors' unanswered notes, which norms gave the scores. They stand in a column at the
// chart's right while they fit there, the chart at full size at the left; else across the page
// over the chart, which shrinks by as much. The interpretation keeps its place either way, and
// the page its one sheet.
void fillNotesBand(ReportLayout &layout, const QSize &chartSize, const QString &notes, const QString &normNote,
                   const QString &warning);

// The group list: one numbered line per subject, under the clinic's header.
ReportLayout groupListLayout();
// The subject fields the group list binds, in the order rowsFor() reads them.
QStringList groupListFields();

// Fills the group list as both callers do: the subjects as the data source, the logo only when
// the clinic prints it, the clinic's name in the header, address and contact block in the footer.
void fillGroupList(ReportLayout &layout, const QList<QStringList> &subjects, const ClinicData &clinic);

} // namespace ReportLayouts

} // namespace velmar
