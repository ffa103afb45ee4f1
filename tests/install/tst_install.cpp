/*
 * Installs the build tree once with cmake --install into a temporary DESTDIR under prefix /usr,
 * then inspects the result. It checks the file list against a recorded manifest, permissions, icon
 * sizes, the desktop entry and metainfo through their validators, and the gzipped manual pages. It
 * then runs the installed velmar-cli and velmar with HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR
 * pointed into a per-test folder, to see where each keeps its data. initTestCase must succeed
 * first, because every later slot reads the tree under m_root through installed().
 */
#include "TestFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using velmar::test::TestFolder;

// The build installed as its package installs it (prefix /usr, into a DESTDIR), then checked
// with the desktop's own validators and run from there.

namespace {

// Exit status and captured output of a finished process; -1 stands for a timeout, a failed start
// or a crash.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Waits up to two minutes. On timeout or a failed start, the process is killed and reaped, and
    // the error names the program, so a failure says which tool hung or could not run.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, program + u": "_s + process.errorString()};
    }
    // A crash has no meaningful exit code, so it is reported as -1 like a timeout; both streams
    // are decoded as UTF-8.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The value of a key in a desktop entry's main group.
QString desktopValue(const QString &entry, const QString &key)
{
    // The key is escaped so that Name[fa] matches its brackets literally. MultilineOption lets ^
    // and $ bind to each line, and the first matching line wins. A missing key yields an empty
    // string.
    const QRegularExpression line(u"^"_s + QRegularExpression::escape(key) + u"=(.*)$"_s,
                                  QRegularExpression::MultilineOption);
    return line.match(entry).captured(1);
}

QString readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty string, so the later comparisons fail instead
    // of the test stopping here.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool ownerOnly(const QString &path)
{
    // True when no group or other bit is set: 0700 passes, 0755 fails.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    return (QFile::permissions(path) & others) == QFile::Permissions();
}

} // namespace

class InstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installsWhatThePackageShips();
    void menuEntryAndMetainfoPassTheirValidators();
    void manualPagesComeFromTheHelp();
    void installedCliKeepsItsDataInTheUsersFolder_data();
    void installedCliKeepsItsDataInTheUsersFolder();
    void installedCliHandsDrawingToItsHelper();
    void installedProgramStartsOnTheUsersFolder();

private:
    // Maps a prefix-relative path onto the DESTDIR copy, for example bin/velmar to
    // <root>/usr/bin/velmar.
    QString installed(const QString &path) const { return m_root.filePath(u"usr/"_s + path); }
    // The environment of a user whose home and data folders are inside the test folder.
    QProcessEnvironment userEnvironment(const TestFolder &user, bool dataHomeSet) const;

    // The installed tree for the whole run, created in initTestCase and shared by every slot;
    // QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_root;
};

void InstallTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With DESTDIR set, cmake --install places files under the temporary root while still
    // installing for prefix /usr; CMAKE_COMMAND_PATH and VELMAR_BINARY_DIR come from compile-time
    // definitions.
    environment.insert(u"DESTDIR"_s, m_root.path());
    const Run install = run(QStringLiteral(CMAKE_COMMAND_PATH),
                            {u"--install"_s, QStringLiteral(VELMAR_BINARY_DIR), u"--prefix"_s, u"/usr"_s}, environment);
    QVERIFY2(install.status == 0, qPrintable(install.out + install.err));
}

void InstallTest::installsWhatThePackageShips()
{
    // The manifest lists one path per line; both lists are sorted, so the comparison ignores the
    // order of the walk.
    QStringList expected = readText(QStringLiteral(VELMAR_INSTALLED_FILES)).split(u'\n', Qt::SkipEmptyParts);
    expected.sort();
    QStringList files;
    // Hidden and system entries are walked too, so stray dotfiles show up as unexpected files;
    // directories get permission checks but are not listed.
    QDirIterator it(m_root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.nextFileInfo());
        // Whatever umask the build ran under, everyone can reach and read what is installed.
        QVERIFY2(info.permissions() & QFile::ReadOther, qPrintable(info.filePath()));
        if (info.isDir())
            QVERIFY2(info.permissions() & QFile::ExeOther, qPrintable(info.filePath()));
        else
            files << u'/' + QDir(m_root.path()).relativeFilePath(info.filePath());
    }
    files.sort();
    // No velmar.portable among them: an installed copy keeps its data in the user's folder.
    QCOMPARE(files, expected);

    // Each raster icon must load at its folder's pixel size, and the scalable SVG must load as a
    // 256 by 256 image.
    for (const auto &[size, path] : {std::pair{48, u"share/icons/hicolor/48x48/apps/velmar.png"_s},
                                     std::pair{256, u"share/icons/hicolor/256x256/apps/velmar.png"_s},
                                     std::pair{256, u"share/icons/hicolor/scalable/apps/velmar.svg"_s}}) {
        const QImage icon(installed(path));
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QCOMPARE(icon.size(), QSize(size, size));
    }
}

void InstallTest::menuEntryAndMetainfoPassTheirValidators()
{
    const QString entryPath = installed(u"share/applications/velmar.desktop"_s);
    // Besides the exit status, the output is scanned for "error:" and "warning:" lines.
    Run check = run(u"desktop-file-validate"_s, {entryPath});
    QVERIFY2(check.status == 0, qPrintable(check.out + check.err));
    // Hints are suggestions; warnings and errors are faults.
    QVERIFY2(!check.out.contains(u"error:"_s) && !check.out.contains(u"warning:"_s), qPrintable(check.out));

    const QString metainfoPath = installed(u"share/metainfo/example.velmar.velmar.metainfo.xml"_s);
    // --no-net keeps the metainfo validation offline.
    check = run(u"appstreamcli"_s, {u"validate"_s, u"--no-net"_s, metainfoPath});
    QVERIFY2(check.status == 0, qPrintable(check.out + check.err));

    // The three name one another: the menu starts the installed program with its themed icon,
    // in Persian under a Persian locale, and the metainfo launches that entry.
    const QString entry = readText(entryPath);
    // Exec is the bare command name, resolved through PATH, and the installed binary it names must
    // exist and be executable.
    QCOMPARE(desktopValue(entry, u"Exec"_s), u"velmar"_s);
    QVERIFY(QFileInfo(installed(u"bin/velmar"_s)).isExecutable());
    QCOMPARE(desktopValue(entry, u"Icon"_s), u"velmar"_s);
    QCOMPARE(desktopValue(entry, u"Name[fa]"_s), u"ولمار"_s);
    QCOMPARE(desktopValue(entry, u"Categories"_s), u"Office;MedicalSoftware;"_s);
    QVERIFY(readText(metainfoPath).contains(u"<launchable type=\"desktop-id\">velmar.desktop</launchable>"_s));
}

void InstallTest::manualPagesComeFromTheHelp()
{
    // Each page is decompressed to standard output with gzip -dc and must mention velmar.portable.
    for (const QString &page : {u"velmar-cli.1.gz"_s, u"velmar.1.gz"_s}) {
        const Run man = run(u"gzip"_s, {u"-dc"_s, installed(u"share/man/man1/"_s + page)});
        QCOMPARE(man.status, 0);
        QVERIFY2(man.out.contains(u"velmar.portable"_s), qPrintable(page));
    }
    const Run cliPage = run(u"gzip"_s, {u"-dc"_s, installed(u"share/man/man1/velmar-cli.1.gz"_s)});
    // The help2man header shows the page was generated from the program's help; the hyphen in
    // check-update appears in its escaped page form.
    QVERIFY(cliPage.out.startsWith(u".\\\" DO NOT MODIFY THIS FILE!  It was generated by help2man"_s));
    for (const QString &said : {u"check\\-update"_s, u"import CODE WORKBOOK"_s, u"EXIT STATUS"_s})
        QVERIFY2(cliPage.out.contains(said), qPrintable(said));
}

QProcessEnvironment InstallTest::userEnvironment(const TestFolder &user, bool dataHomeSet) const
{
    // Points HOME into the test folder and first removes any inherited XDG_DATA_HOME, so it is
    // set, to <folder>/xdg, only when dataHomeSet asks for it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, user.filePath(u"home"_s));
    environment.remove(u"XDG_DATA_HOME"_s);
    if (dataHomeSet)
        environment.insert(u"XDG_DATA_HOME"_s, user.filePath(u"xdg"_s));
    return environment;
}

void InstallTest::installedCliKeepsItsDataInTheUsersFolder_data()
{
    QTest::addColumn<bool>("dataHomeSet");
    QTest::addColumn<QStringList>("dataOption");
    QTest::addColumn<QString>("expected");
    // Expected data folder relative to the user folder: XDG_DATA_HOME/velmar, else
    // ~/.local/share/velmar; an explicit --data overrides both even while XDG_DATA_HOME is set.
    QTest::newRow("XDG_DATA_HOME") << true << QStringList() << u"xdg/velmar"_s;
    QTest::newRow("no XDG_DATA_HOME") << false << QStringList() << u"home/.local/share/velmar"_s;
    QTest::newRow("--data") << true << QStringList{u"--data"_s, u"<user>/clinic"_s} << u"clinic"_s;
}

void InstallTest::installedCliKeepsItsDataInTheUsersFolder()
{
    QFETCH(bool, dataHomeSet);
    QFETCH(QStringList, dataOption);
    QFETCH(QString, expected);
    TestFolder user;
    dataOption.replaceInStrings(u"<user>"_s, user.path());
    const QProcessEnvironment environment = userEnvironment(user, dataHomeSet);
    // Snapshot of bin before the run, to show the CLI writes nothing beside its executable.
    const QStringList before = QDir(installed(u"bin"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const Run list = run(installed(u"bin/velmar-cli"_s), dataOption + QStringList{u"list"_s}, environment);
    QVERIFY2(list.status == 0, qPrintable(list.err));
    const QString folder = user.filePath(expected);
    // A plain list must create the database and the skin choice in the chosen folder and leave
    // that folder accessible to its owner only.
    QVERIFY2(QFileInfo(folder + u"/DBTARVO.mdb"_s).isFile(), qPrintable(folder));
    QVERIFY(QFileInfo(folder + u"/skin/skin.txt"_s).isFile());
    QVERIFY(ownerOnly(folder));
    // Nothing beside the program, and no other candidate folder made.
    QCOMPARE(QDir(installed(u"bin"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // startsWith lets the home/.local/share case count as home; every other candidate must be
    // absent.
    for (const QString &other : {u"xdg"_s, u"home"_s, u"clinic"_s}) {
        if (!expected.startsWith(other))
            QVERIFY2(!QFileInfo::exists(user.filePath(other)), qPrintable(other));
    }

    // The program's own data: a subject registered here is listed by the next run.
    const Run add = run(installed(u"bin/velmar-cli"_s),
                        dataOption + QStringList{u"register"_s, u"--code"_s, u"7"_s, u"--first"_s, u"مريم"_s,
                                                 u"--last"_s, u"احمدي"_s, u"--sex"_s, u"مرد"_s, u"--age"_s, u"30"_s,
                                                 u"--marital"_s, u"مجرد"_s, u"--education"_s, u"ديپلم"_s,
                                                 u"--group"_s, u"A"_s},
                        environment);
    // Registering code 7 in one process and listing it from another shows that both runs resolve
    // the same folder.
    QVERIFY2(add.status == 0, qPrintable(add.err));
    QCOMPARE(run(installed(u"bin/velmar-cli"_s), dataOption + QStringList{u"list"_s}, environment).out,
             u"7\tمريم\tاحمدي\tA\n"_s);
}

// velmar-cli draws nothing itself: the installed one finds velmar-cli-full where the package
// puts it, off the PATH.
void InstallTest::installedCliHandsDrawingToItsHelper()
{
    TestFolder user;
    const QString pdf = user.filePath(u"list.pdf"_s);
    // No --data is given, so the PDF goes where asked while data goes under XDG_DATA_HOME; the
    // file must begin with the %PDF- signature.
    const Run list = run(installed(u"bin/velmar-cli"_s), {u"group-list"_s, pdf}, userEnvironment(user, true));
    QVERIFY2(list.status == 0, qPrintable(list.err));
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(5) == "%PDF-");
    QVERIFY(!QFileInfo::exists(installed(u"bin/velmar-cli-full"_s)));
}

void InstallTest::installedProgramStartsOnTheUsersFolder()
{
    TestFolder user;
    QProcessEnvironment environment = userEnvironment(user, true);
    QVERIFY(QDir(user.path()).mkdir(u"run"_s));
    // The runtime folder is made 0700, because Qt expects XDG_RUNTIME_DIR to be owner-only.
    QVERIFY(QFile::setPermissions(user.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment.insert(u"XDG_RUNTIME_DIR"_s, user.filePath(u"run"_s));
    // offscreen lets the GUI program start without a display.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(installed(u"bin/velmar"_s), {});
    QVERIFY(program.waitForStarted());
    // A first start makes the database files, then the skin choice.
    const QString skinChoice = user.filePath(u"xdg/velmar/skin/skin.txt"_s);
    QElapsedTimer waited;
    waited.start();
    // Polls in 200 ms steps for up to 60 s until the skin file appears, stopping early if the
    // program exits.
    while (!QFileInfo::exists(skinChoice) && program.state() == QProcess::Running && waited.elapsed() < 60000)
        program.waitForFinished(200);
    // Still running here means it did not crash or exit while starting; the program is killed
    // either way, and its standard error is shown on failure.
    const bool started = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    QVERIFY2(started, program.readAllStandardError().constData());
    QVERIFY(QFileInfo::exists(skinChoice));
    QVERIFY(QFileInfo(user.filePath(u"xdg/velmar/DBTARVO.mdb"_s)).isFile());
    QVERIFY(ownerOnly(user.filePath(u"xdg/velmar"_s)));
}

QTEST_GUILESS_MAIN(InstallTest)
#include "tst_install.moc"
