#pragma once

#include <QString>

namespace velmar::AppVersion {

inline constexpr int kMajor = 2;
inline constexpr int kMinor = 45;

// The application title: untitled message boxes show it, and the version label starts with it.
inline QString title() { return QStringLiteral("VELMAR - V:"); }
// "VELMAR - V: 2.45": neither number padded.
inline QString label() { return title() + u' ' + QString::number(kMajor) + u'.' + QString::number(kMinor); }
// The major digits followed by the minor digits, read as one number: 245.
inline int comparable() { return (QString::number(kMajor) + QString::number(kMinor)).toInt(); }

} // namespace velmar::AppVersion
