#pragma once

#include <QString>
#include <QStringList>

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
// Beside a subject another workstation deleted while it was shown here.
inline QString deletedElsewhere() { return QStringLiteral("حذف شد"); }
inline QString normsNotSaved() { return QStringLiteral("جدول هنجار ذخيره نشد."); }
// Another norm table is in use; note names it as the chart does.
inline QString normsReplaced(const QString &note) { return QStringLiteral("جدول هنجار جايگزين شد.\n") + note; }
inline QString interpretationNotSaved() { return QStringLiteral("تفسير ذخيره نشد."); }
inline QString savedInterpretationUnread() { return QStringLiteral("تفسير ذخيره شده خوانده نشد."); }
inline QString registrationNotSaved() { return QStringLiteral("ثبت آزمودني انجام نشد و هيچ اطلاعاتي ذخيره نشد."); }
// The rows are in the file, read after a commit that reported a failure.
inline QString registrationStoredBut(const QString &code)
{
    return QStringLiteral("آزمودني با کد %1 ثبت شد ولي پايگاه داده پايان ذخيره را با خطا گزارش کرد:").arg(code);
}
// A commit that reported a failure, and a file that could not be read after it.
inline QString registrationUnconfirmed(const QString &code)
{
    return QStringLiteral("معلوم نشد که آزمودني با کد %1 ثبت شد يا نه: پايگاه داده ذخيره را ناموفق گزارش کرد و پس از آن "
                          "خوانده نشد. پيش از ثبت دوباره، بررسي کنيد که اين کد ثبت شده است يا نه.")
        .arg(code);
}
inline QString rawScoresNotRegistered()
{
    return QStringLiteral("امتيازهاي خام محاسبه شد اما ذخيره نشد: آزمودني با اين کد ثبت نشده است.");
}
inline QString rawScoresNotStored() { return QStringLiteral("امتيازهاي خام محاسبه شد اما در پايگاه داده ذخيره نشد."); }
inline QString fileNotWritten(const QString &path)
{
    return QStringLiteral("فايل «%1» نوشته نشد و هيچ فايلي ساخته نشد.").arg(path);
}
// A read that failed is never shown as "no such subject" or as empty scores.
inline QString readFailed()
{
    return QStringLiteral("اطلاعات از پايگاه داده خوانده نشد؛ ممکن است فايل اطلاعات آسيب ديده باشد. هيچ تغييري داده نشد.");
}

// Backups and restores.
inline QString backupFailed() { return QStringLiteral("اشکال در ايجاد نسخه پشتيباني"); }
inline QString restored() { return QStringLiteral("بازيابي اطلاعات انجام شد"); }
// The restore done, and where the data it replaced is kept (the path on the last line).
inline QString restoredKeptIn(const QString &path)
{
    return restored() + QStringLiteral("\nاطلاعاتي که جايگزين شد در اين فايل نگه داشته شده است:\n") + path;
}
// Restored, but the backup's norm table, which the user chose, could not be put in use.
inline QString backupNormsNotUsed()
{
    return QStringLiteral("جدول هنجار نسخه پشتيبان به کار گرفته نشد؛ جدول هنجار فعلي در حال استفاده ماند.");
}
inline QString restoreNotDone() { return QStringLiteral("عدم موفقيت در بازيابي اطلاعات "); }

// A restore refused: the chosen file is no backup of this program's subjects.
inline QString notABackup()
{
    return QStringLiteral("فايل انتخاب شده نسخه پشتيبان اطلاعات اين برنامه نيست يا آسيب ديده است. "
                          "بازيابي انجام نشد و اطلاعات فعلي دست نخورده باقي ماند.");
}

// A restore that found the database in use: the reason, followed directly by what to do.
inline QString databaseInUse()
{
    return QStringLiteral("فايل اطلاعات در حال استفاده است. ") + QStringLiteral("تمامي فرم ها را ببندبد به جز فرم اصلي و اين پنجره");
}

// Encrypted backups.
inline QString passphraseNeeded()
{
    return QStringLiteral("اين نسخه پشتيبان رمزگذاري شده است؛ براي بازيابي، رمز آن لازم است.");
}

inline QString wrongPassphrase()
{
    return QStringLiteral("رمز نادرست است يا فايل نسخه پشتيبان آسيب ديده است. "
                          "بازيابي انجام نشد و اطلاعات فعلي دست نخورده باقي ماند.");
}

inline QString emptyPassphrase()
{
    return QStringLiteral("رمز نسخه پشتيبان نبايد خالي باشد.");
}

// The five answers as the answer sheet's instruction words them, from sheet code 1 to 5.
inline QStringList answerWords()
{
    return {QStringLiteral("کاملاً مخالف"), QStringLiteral("مخالف"), QStringLiteral("نظري ندارم"),
            QStringLiteral("موافقم"), QStringLiteral("کاملاً موافقم")};
}

// Paper answer sheets and the spreadsheet import.
inline QString answerSheetInstruction()
{
    return QStringLiteral("جهت گزينه کاملاً موافقم عدد 5 ، گزينه موافقم عدد 4 ، گزينه نظري ندارم عدد 3 ، گزينه مخالف عدد 2، "
                          "و گزينه کاملاً مخالف عدد 1 و گزينه هاي بدون پاسخ عدد 0 را وارد نمائيد");
}
inline QString noFileTitle() { return QStringLiteral("Error A3"); }
inline QString noFileChosen() { return QStringLiteral(" عمليات با مشکل مواجه شده است "); }
inline QString wrongMarkerTitle() { return QStringLiteral("Error A1"); }
inline QString wrongMarker() { return QStringLiteral(" فايل انتخاب شده قابل بارگذاري نيست "); }
inline QString unreadableFileTitle() { return QStringLiteral("Error A4"); }
// Its last line is the maker's site address with a blank on each side.
inline QString unreadableFile(const QString &siteAddress)
{
    return QStringLiteral("اين فايل دستكاري شده و يا اشتباه انتخاب شده است") + QStringLiteral("\r\n")
           + QStringLiteral(" لطفا فايل اصلي را از سايت دانلود كنيد ") + QStringLiteral("\r\n") + QStringLiteral("\r\n")
           + QStringLiteral(" آدرس سايت ") + QStringLiteral("\r\n") + u' ' + siteAddress + u' ';
}
inline QString importedAnswersSaved() { return QStringLiteral("اطلاعات با موفقيت ذخيره شد"); }
// Answers typed on a screen that could not be written: they stay there to be saved again.
inline QString answersNotCommitted()
{
    return QStringLiteral("پاسخ ها در پايگاه داده ذخيره نشد. پاسخ هاي وارد شده روي صفحه باقي مانده است؛ پيش از بستن صفحه "
                          "دوباره ذخيره کنيد.");
}
inline QString answersNotStored() { return QStringLiteral("پاسخ ها ذخيره نشد."); }
inline QString answersRowNotMade() { return QStringLiteral("رديف پاسخ هاي آزمودني ساخته نشد."); }
inline QString answersNotTakenHeading()
{
    return QStringLiteral("اين خانه ها پاسخ 0 تا 5 نداشتند؛ پاسخ اين سؤال ها خالي ذخيره مي شود:");
}

// The update check.
inline QString latestVersionInstalled() { return QStringLiteral("شما آخرين ورژن نرم افزار را داريد  "); }
inline QString versionFileUnread()
{
    return QStringLiteral("شماره آخرين ورژن از سايت خوانده نشد؛ اتصال به اينترنت را بررسي کنيد و دوباره امتحان کنيد.");
}

// A Latin run (an address, a handle, a phone number) inside a Persian line, kept in its own
// order: without the marks the "@" of a handle drifts to its far end ("channel@") and the
// groups of a number change places. Left-to-right marks, not isolates: the Persian faces have
// a glyph for them, so no other face is searched and loaded to draw an invisible character.
inline QString leftToRight(const QString &text)
{
    return QChar(0x200E) + text + QChar(0x200E); // LEFT-TO-RIGHT MARK on both sides
}

// A message with the database's own explanation on the line below.
inline QString withDetail(const QString &message, const QString &detail)
{
    return detail.isEmpty() ? message : message + u'\n' + detail;
}

} // namespace velmar::Messages
