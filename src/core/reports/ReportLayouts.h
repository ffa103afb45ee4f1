#pragma once

#include "core/reports/ReportLayout.h"

namespace velmar {

struct ClinicData;

namespace ReportLayouts {

// The one-page single-subject report: its data source is the settings table (one row).
ReportLayout clientReportLayout();

// The group list: one numbered line per subject, under the clinic's header.
ReportLayout groupListLayout();
// The subject fields the group list binds, in the order rowsFor() reads them.
QStringList groupListFields();

// Fills the group list as both callers do: the subjects as the data source, the logo only when
// the clinic prints it, the clinic's name in the header, address and contact block in the footer.
void fillGroupList(ReportLayout &layout, const QList<QStringList> &subjects, const ClinicData &clinic);

} // namespace ReportLayouts

} // namespace velmar
