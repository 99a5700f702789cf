#pragma once
// The codes the analysis steps write into the statuses and the day code of a holder-day, and the
// arrangement of a day off.
#include <QString>

namespace qz::attendance {

inline const QString kXX = QStringLiteral("XX");
inline const QString kNC = QStringLiteral("NC");
inline const QString kVV = QStringLiteral("VV");
inline const QString kLA = QStringLiteral("LA");
inline const QString kEA = QStringLiteral("EA");
inline const QString kLW = QStringLiteral("LW");
inline const QString kRM = QStringLiteral("RM");
inline const QString kCS = QStringLiteral("CS");
inline const QString kAH = QStringLiteral("AH");
inline const QString kJJ = QStringLiteral("JJ");
inline const QString kDayOff = QStringLiteral("**");

} // namespace qz::attendance
