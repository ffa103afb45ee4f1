#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace velmar {

// The five factors, always in this order.
enum class Factor { N, E, O, A, C };
inline constexpr int kFactorCount = 5;
inline constexpr std::array<Factor, kFactorCount> kFactors = {Factor::N, Factor::E, Factor::O, Factor::A, Factor::C};

// "N", "E", "O", "A", "C": also the IDE field of the factor's raw score.
inline QString factorLetter(Factor f)
{
    static const char letters[] = "NEOAC";
    return QString(QLatin1Char(letters[int(f)]));
}

// The factor's name in Persian.
inline QString factorName(Factor f)
{
    static const QStringList names = {QStringLiteral("روان نژندي"), QStringLiteral("برونگرايي"),
                                      QStringLiteral("انعطاف پذيري"), QStringLiteral("دلپذير بودن"),
                                      QStringLiteral("مسئوليت پذيري")};
    return names.at(int(f));
}

// Item i (1..60) belongs to factor (i - 1) mod 5.
inline Factor factorOfItem(int item)
{
    return kFactors[(item - 1) % kFactorCount];
}

} // namespace velmar
