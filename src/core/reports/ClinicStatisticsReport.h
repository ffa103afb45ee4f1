#pragma once

#include "core/reports/PagedReport.h"
#include "core/statistics/ClinicStatistics.h"

#include <QString>

#include <array>
#include <optional>

class QPainter;
class QRectF;

namespace velmar {

class NormTable;

// The clinic's statistics as a report for its files: a first page with the sample and every
// factor's figures, then a page per factor with its items and a histogram of raw scores by
// sex, marked where the norm table in use first gives a T of 50. One painter for the screen,
// the printer and the PDF file; it paints in twips on an A4 page.
class ClinicStatisticsReport final : public PagedReport
{
public:
    ClinicStatisticsReport(const ClinicStatistics &statistics, const NormTable &norms, const QString &clinic,
                           const QString &sample);

    QString title() const override { return heading(); }
    int pageCount() const override { return 1 + kFactorCount; }
    void paintPage(QPainter &painter, int page) const override;

    // One factor's histogram: subjects per raw score 0..48 for men and women, the T = 50 marks.
    void paintHistogram(QPainter &painter, const QRectF &place, Factor factor) const;

    static QString heading();

private:
    void paintSummaryPage(QPainter &painter) const;
    void paintFactorPage(QPainter &painter, Factor factor) const;
    int paintHeading(QPainter &painter) const; // returns the first free y

    ClinicStatistics m_statistics;
    QString m_clinic;
    QString m_sample;
    QString m_normNote;
    // The first raw score whose T in the norm table in use is 50 or more: men, women.
    std::array<std::array<std::optional<int>, 2>, kFactorCount> m_tFifty;
};

} // namespace velmar
