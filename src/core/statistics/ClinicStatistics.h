#pragma once

#include "core/exports/ExportColumns.h"
#include "core/scoring/Factors.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmar {

class DataStore;

// How the inventory behaves among the clinic's own clients: the sample, its reliability and
// item statistics, and norms derived from it. Researchers compute the same by hand; the
// formulas are the textbook ones, every variance with n - 1.

inline constexpr int kItemsPerFactor = 12;
inline constexpr int kMaxRawScore = 4 * kItemsPerFactor;

// One protocol of the sample: the sex as stored and the 60 keyed answers 0..4.
struct SampleProtocol {
    QString sex;
    std::array<int, 60> items{};
};

// The subjects a selection chooses (as the export chooses them) whose 60 stored answers are
// each one of 0..4 and whose validity indicators raise no flag.
struct ClinicSample {
    QList<SampleProtocol> protocols;
    int unanswered = 0; // left out: some answer missing or not 0..4 (flagged or not)
    int flagged = 0;    // left out: complete, but a validity indicator raised
    int undated = 0;    // left out by a period: the registration date cannot be read

    int count(const QString &sex) const;
};

// False when the subjects cannot be read (the reason in error).
bool readClinicSample(const DataStore &store, const ResultsExport::Selection &selection, ClinicSample *sample,
                      QString *error);

// n, mean and standard deviation; unset where they cannot be computed (no one, or one only).
struct Summary {
    int n = 0;
    std::optional<double> mean;
    std::optional<double> sd;
};

struct ItemStatistics {
    int item = 0; // 1..60
    std::optional<double> mean;
    // Pearson's r of the item with the sum of the factor's other 11 items; unset when either
    // has no variance.
    std::optional<double> itemTotal;
};

struct FactorStatistics {
    Summary all;
    Summary men;
    Summary women;
    std::optional<double> alpha; // Cronbach's; unset when the raw scores have no variance
    QList<ItemStatistics> items; // the factor's 12 items in item order
    // Subjects per raw score 0..48, for the histograms.
    std::array<int, kMaxRawScore + 1> menCounts{};
    std::array<int, kMaxRawScore + 1> womenCounts{};
};

struct ClinicStatistics {
    // Below these an item or a factor is marked: the clinic's version of it may not work.
    static constexpr double kWeakItemTotal = 0.2;
    static constexpr double kWeakAlpha = 0.7;

    int n = 0;
    int unanswered = 0;
    int flagged = 0;
    std::array<FactorStatistics, kFactorCount> factors;

    static bool weakItem(const ItemStatistics &item) { return item.itemTotal && *item.itemTotal < kWeakItemTotal; }
    static bool weakFactor(const FactorStatistics &factor) { return factor.alpha && *factor.alpha < kWeakAlpha; }
};

ClinicStatistics clinicStatistics(const ClinicSample &sample);

// {"n", "excluded": {"unanswered", "flagged"}, "factors": {"N": {"n", "mean", "sd", "alpha",
// "bySex": {"مرد": {"n", "mean", "sd"}, "زن": …}, "items": {"1": {"mean", "itemTotal"}, …}}, …}};
// null where a figure cannot be computed.
QJsonObject statisticsJson(const ClinicStatistics &statistics);
// The same as plain text, a table per factor, weak items and factors marked.
QString statisticsText(const ClinicStatistics &statistics);
// Whom the sample holds, in Persian: all subjects or one group, and the period as typed.
QString sampleDescription(const QString &group, const QString &from, const QString &to);
// A figure as the tables show it: three decimals, "-" for none.
QString statisticText(const std::optional<double> &value, int decimals = 3);

// Norms from the sample: per sex and factor, T = 50 + 10 (raw - mean) / SD for every raw score
// 0..48, rounded to the nearest whole number, halves away from zero.
struct DerivedNorms {
    int men = 0;
    int women = 0;
    QList<QStringList> rows; // the norm table's rows: Code, NM … CM, NF … CF, as whole-number texts

    // "TEXT — از N1 مرد و N2 زن اين مرکز، DATE", DATE the Persian date of the day.
    QString source(const QString &text, const QDate &day) const;
};

// The T score of a raw score, rounded: the one formula and rounding rule.
double derivedT(double raw, double mean, double sd);
// Whole T scores a norm table may hold.
inline constexpr int kLowestT = -100;
inline constexpr int kHighestT = 200;

// Subjects of each sex a derivation needs unless told otherwise.
inline constexpr int kDefaultNormMinimum = 100;

// Unset, with the reason in Persian in refusal, when the sample has fewer than minimum
// subjects of either sex, a factor's SD is 0 for a sex, or a T score falls outside
// kLowestT..kHighestT.
std::optional<DerivedNorms> deriveNorms(const ClinicSample &sample, int minimum, QString *refusal);

// Loads derived norms through the norm import's one transaction. False with refused set: the
// import refused them (problem says why); with refused unset: a write failed.
bool loadDerivedNorms(const DataStore &store, const DerivedNorms &norms, const QString &source, const QDateTime &made,
                      bool *refused, QString *problem);
// Writes derived norms in the format of the norm export.
bool writeDerivedNorms(const DerivedNorms &norms, const QString &csvPath, QString *error);

} // namespace velmar
