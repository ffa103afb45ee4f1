#pragma once

#include <QString>

// The program's texts that more than one screen, or a screen and velmar-cli, show: each lives
// here once.
namespace velmar::Messages {

// Titles.
inline QString errorTitle() { return QStringLiteral("خطا"); }
inline QString noticeTitle() { return QStringLiteral("توجه"); }
inline QString messageTitle() { return QStringLiteral("پيام"); }

// Typed codes and numbers.
inline QString notANumber() { return QStringLiteral("شما بايد عدد وارد كنيد"); }
inline QString enterSubjectCode() { return QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد"); }
inline QString noSuchSubject() { return QStringLiteral("فردي با اين مشخصات وجود ندارد"); }
inline QString noSubjectWithCode() { return QStringLiteral("فردي با اين کد وجود ندارد"); }

// Choices of the subject's details.
inline QString chooseSex() { return QStringLiteral("جنسيت را انتخاب كنيد"); }
inline QString chooseMaritalStatus() { return QStringLiteral("وضعيت تأهل خود را مشخص کنيد"); }

// Outcomes.
inline QString saved() { return QStringLiteral("ذخيره شد"); }
inline QString deleted() { return QStringLiteral("حذف با موفقيت انجام گرفت"); }
inline QString registrationNotSaved() { return QStringLiteral("ثبت آزمودني انجام نشد و هيچ اطلاعاتي ذخيره نشد."); }
inline QString rawScoresNotRegistered()
{
    return QStringLiteral("امتيازهاي خام محاسبه شد اما ذخيره نشد: آزمودني با اين کد ثبت نشده است.");
}
inline QString rawScoresNotStored() { return QStringLiteral("امتيازهاي خام محاسبه شد اما در پايگاه داده ذخيره نشد."); }
// A read that failed is never shown as "no such subject" or as empty scores.
inline QString readFailed()
{
    return QStringLiteral("اطلاعات از پايگاه داده خوانده نشد؛ ممکن است فايل اطلاعات آسيب ديده باشد. هيچ تغييري داده نشد.");
}

// The update check.
inline QString latestVersionInstalled() { return QStringLiteral("شما آخرين ورژن نرم افزار را داريد  "); }
inline QString versionFileUnread()
{
    return QStringLiteral("شماره آخرين ورژن از سايت خوانده نشد؛ اتصال به اينترنت را بررسي کنيد و دوباره امتحان کنيد.");
}

// A Latin run (an address, a handle, a phone number) inside a Persian line, kept in its own
// order: without the isolate marks the "@" of a handle drifts to its far end ("channel@") and
// the groups of a number change places.
inline QString leftToRight(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069); // LEFT-TO-RIGHT ISOLATE … POP DIRECTIONAL ISOLATE
}

// A message with the database's own explanation on the line below.
inline QString withDetail(const QString &message, const QString &detail)
{
    return detail.isEmpty() ? message : message + u'\n' + detail;
}

} // namespace velmar::Messages
