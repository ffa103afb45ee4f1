// Reading a filled answer template as .xlsx, .xls and .ods, and 1,000 imports (read and saved)
// one after another. The filled workbooks are written once per run by Python's openpyxl, xlwt
// and odfpy, the writers the tests use.
#include "base/WebAddresses.h"
#include "BenchData.h"
#include "core/capture/AnswerImport.h"
#include "core/store/DataStore.h"
#include "core/subjects/Registration.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace velmar;

namespace {

// Takes the output folder as argv[1] and the sheet name as argv[2]. It writes the same 60 answers,
// (i*7)%6 with i = 1..60 (so 1, 2, 3, ...), down column C from row 2 of each format. It also puts
// the marker string in cell Z3. xlwt counts rows and columns from zero, so write(2, 25) is Z3. In
// the .ods file, the row for i == 3 pads 22 empty cells after C to reach column Z.
const char *const kWriter = R"PY(
import sys
folder, sheet = sys.argv[1], sys.argv[2]
answers = [(i * 7) % 6 for i in range(1, 61)]
import openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = sheet; ws['Z3'] = 'VELMAR'
for i, a in enumerate(answers, start=2): ws.cell(row=i, column=3).value = a
wb.save(folder + '/filled.xlsx')
import xlwt
wb = xlwt.Workbook(); ws = wb.add_sheet(sheet); ws.write(2, 25, 'VELMAR')
for i, a in enumerate(answers, start=1): ws.write(i, 2, a)
wb.save(folder + '/filled.xls')
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P
doc = OpenDocumentSpreadsheet(); table = Table(name=sheet)
table.addElement(TableRow())
for i, a in enumerate(answers, start=2):
    row = TableRow(); row.addElement(TableCell(numbercolumnsrepeated=2))
    cell = TableCell(valuetype='float', value=a); cell.addElement(P(text=str(a))); row.addElement(cell)
    if i == 3:
        row.addElement(TableCell(numbercolumnsrepeated=22))
        marker = TableCell(valuetype='string'); marker.addElement(P(text='VELMAR')); row.addElement(marker)
    table.addElement(row)
doc.spreadsheet.addElement(table); doc.save(folder + '/filled.ods')
)PY";

// Fixture workbooks written into a temporary folder that lasts as long as this object.
struct Files {
    QTemporaryDir folder;
    WebAddresses web;
    bool made = false;
    Files()
    {
        // With -c, the script sees the folder as sys.argv[1] and the sheet name as sys.argv[2].
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(kWriter), folder.path(), QStringLiteral("www.velmar.example")});
        // made stays false if python3 is missing, exits non-zero, or takes longer than 120
        // seconds.
        made = python.waitForFinished(120000) && python.exitCode() == 0;
    }
    // For example, path("xls") gives "<folder>/filled.xls".
    QString path(const char *suffix) const { return folder.filePath(QStringLiteral("filled.") + QString::fromLatin1(suffix)); }
};

// A function-local static, so Python runs at most once per process, when the first benchmark asks
// for the files.
const Files &files()
{
    static const Files made;
    return made;
}

const char *const kFormats[] = {"xlsx", "xls", "ods"};

void BM_ReadFilledTemplate(benchmark::State &state)
{
    if (!files().made) {
        state.SkipWithError("python3 with openpyxl, xlwt and odfpy is needed for the fixtures");
        return;
    }
    // range(0) of 0, 1 or 2 selects xlsx, xls or ods.
    const char *format = kFormats[state.range(0)];
    state.SetLabel(format);
    for (auto _ : state) {
        const AnswerFile read = readAnswerFile(files().path(format), files().web);
        if (!read.read()) {
            state.SkipWithError(qPrintable(read.error));
            return;
        }
        // Keeps the parsed sheet alive so that the read is not optimized away.
        benchmark::DoNotOptimize(read.sheet);
    }
}
// DenseRange registers three runs, with the arguments 0, 1 and 2.
BENCHMARK(BM_ReadFilledTemplate)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// One import as the screen and velmar-cli make it: read the .xlsx, write the 60 answers in one
// synced transaction; 1,000 of them.
void BM_ThousandImports(benchmark::State &state)
{
    if (!files().made) {
        state.SkipWithError("python3 with openpyxl, xlwt and odfpy is needed for the fixtures");
        return;
    }
    // A fresh folder of its own, so the shared populated folder is left unchanged. Subject 1 is
    // registered first so that the answers have a subject to belong to.
    QTemporaryDir program;
    DataStore store(program.path());
    if (!store.open() || !registerSubject(store, {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"),
                                                  QStringLiteral("زن"), QStringLiteral("30"), QStringLiteral("مجرد"),
                                                  QStringLiteral("x"), QStringLiteral("A"), QString(), QString()})
                              .stored()) {
        state.SkipWithError("cannot prepare the program folder");
        return;
    }
    for (auto _ : state) {
        const AnswerFile read = readAnswerFile(files().path("xlsx"), files().web);
        QString error;
        // Every iteration reads the .xlsx again and stores the answers under code 1 again.
        if (!read.read() || !storeSheet(store, QStringLiteral("1"), read.sheet, &error)) {
            // The message joins the reader's error with the store error.
            state.SkipWithError(qPrintable(read.error + error));
            return;
        }
    }
}
// The iteration count is fixed at 1,000 rather than chosen by the library.
BENCHMARK(BM_ThousandImports)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

VELMAR_BENCHMARK_MAIN()
