#pragma once

#include <QString>

namespace velmar::Messages {

// Texts that several screens and velmar-cli share.
inline QString notANumber() { return QStringLiteral("شما بايد عدد وارد كنيد"); }
inline QString noSuchSubject() { return QStringLiteral("فردي با اين مشخصات وجود ندارد"); }

} // namespace velmar::Messages
