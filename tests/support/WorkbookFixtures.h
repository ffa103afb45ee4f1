/*
 * Creates workbook and zip fixture files for tests by piping a JSON array of file specs to an
 * embedded Python script run by python3. workbookSpec builds a single-sheet spec. Callers gather
 * such specs, or hand-made zip specs, into one array and pass it to writeWorkbooks, which writes
 * every file in a single process. The script picks a writer by each spec's format. The xls and ods
 * writers turn an address like "C2" into a 1-based row and column: row 2, column 3.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

namespace velmar::test {

// Workbook fixtures written by independent writers: openpyxl (.xlsx), xlwt (.xls), odfpy (.ods),
// and Python's zipfile for hand-made packages. Each file is a JSON object:
//   {"path": P, "format": "xlsx"|"xls"|"ods", "sheets": [{"name": N, "cells": {"C2": 3, "Z3": "VELMAR"}}]}
//   {"path": P, "format": "zip", "parts": {"name": "text", "big": {"zeros": bytes}}}
// A JSON number becomes a number cell, a string a text cell, true/false a boolean cell.
inline const char *const kWorkbookWriter = R"PY(
import json, re, sys, zipfile

def place(address):
    m = re.fullmatch(r'([A-Z]+)([0-9]+)', address)
    column = 0
    for ch in m.group(1):
        column = column * 26 + ord(ch) - 64
    return int(m.group(2)), column

def write_xlsx(spec):
    import openpyxl
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for sheet in spec['sheets']:
        ws = wb.create_sheet(sheet['name'])
        for address, value in sheet['cells'].items():
            ws[address] = value
    wb.save(spec['path'])

def write_xls(spec):
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    for sheet in spec['sheets']:
        ws = wb.add_sheet(sheet['name'])
        for address, value in sheet['cells'].items():
            row, column = place(address)
            ws.write(row - 1, column - 1, value)
    wb.save(spec['path'])

def write_ods(spec):
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.table import Table, TableRow, TableCell
    from odf.text import P
    doc = OpenDocumentSpreadsheet()
    for sheet in spec['sheets']:
        table = Table(name=sheet['name'])
        rows = {}
        for address, value in sheet['cells'].items():
            row, column = place(address)
            rows.setdefault(row, {})[column] = value
        at = 1
        for row in sorted(rows):
            if row > at:  # the rows between, as one repeated row
                table.addElement(TableRow(numberrowsrepeated=row - at))
            tr = TableRow()
            col = 1
            for column in sorted(rows[row]):
                if column > col:  # the cells between, as one repeated cell
                    tr.addElement(TableCell(numbercolumnsrepeated=column - col))
                value = rows[row][column]
                if isinstance(value, bool):
                    cell = TableCell(valuetype='boolean', booleanvalue='true' if value else 'false')
                    cell.addElement(P(text='TRUE' if value else 'FALSE'))
                elif isinstance(value, (int, float)):
                    cell = TableCell(valuetype='float', value=value)
                    cell.addElement(P(text=str(value)))
                else:
                    cell = TableCell(valuetype='string')
                    cell.addElement(P(text=value))
                tr.addElement(cell)
                col = column + 1
            table.addElement(tr)
            at = row + 1
        doc.spreadsheet.addElement(table)
    doc.save(spec['path'])

def write_zip(spec):
    with zipfile.ZipFile(spec['path'], 'w', zipfile.ZIP_DEFLATED) as z:
        for name, content in spec['parts'].items():
            if isinstance(content, dict):
                z.writestr(name, b'\0' * content['zeros'])
            else:
                z.writestr(name, content)

for spec in json.load(sys.stdin):
    {'xlsx': write_xlsx, 'xls': write_xls, 'ods': write_ods, 'zip': write_zip}[spec['format']](spec)
)PY";

// Writes the files; false (with Python's complaint as a test failure) when the writer failed.
inline bool writeWorkbooks(const QJsonArray &specs)
{
    QProcess python;
    // The script is passed inline with -c and the interpreter path is fixed. Each writer imports
    // its library inside the function, so a zip-only batch needs no spreadsheet package installed.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kWorkbookWriter)});
    // If the process cannot start within 30 s, this returns false without printing anything.
    if (!python.waitForStarted(30000))
        return false;
    // The compact JSON array is the script's entire stdin.
    python.write(QJsonDocument(specs).toJson(QJsonDocument::Compact));
    // Closing the channel sends end-of-file, which json.load needs before it returns. Without it
    // the script would block until the 120 s wait below runs out.
    python.closeWriteChannel();
    // A timeout, a crash or a nonzero exit all count as failure. An uncaught Python exception,
    // such as a missing module or an unknown format key, exits with code 1.
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        // Stderr goes through "%s", so percent signs in a traceback are not read as format
        // directives.
        qWarning("%s", python.readAllStandardError().constData());
        return false;
    }
    return true;
}

// cells maps addresses to JSON values. For example, {"C2": 3} gives a number cell at row 2, column
// 3 of the only sheet.
inline QJsonObject workbookSpec(const QString &path, const QString &format, const QString &sheet,
                                const QJsonObject &cells)
{
    return {{QStringLiteral("path"), path},
            {QStringLiteral("format"), format},
            {QStringLiteral("sheets"), QJsonArray{QJsonObject{{QStringLiteral("name"), sheet}, {QStringLiteral("cells"), cells}}}}};
}

} // namespace velmar::test
