#pragma once

// The readers behind Workbook::open, one per format; only Workbook.cpp and the readers see them.

#include "core/capture/Workbook.h"

class QFile;
class QXmlStreamReader;

namespace velmar {

class ZipPackage;

std::unique_ptr<Workbook> openXlsx(std::unique_ptr<ZipPackage> package, QString *error);
std::unique_ptr<Workbook> openOds(std::unique_ptr<ZipPackage> package, QString *error);
// The .xls reader's process reads the open file it is handed; it opens none.
std::unique_ptr<Workbook> openXls(std::unique_ptr<QFile> file, QString *error);

// An attribute of the element the reader stands on, by its local name, whatever its prefix.
QString xmlAttribute(const QXmlStreamReader &xml, QStringView localName);

// A reader over package XML that refuses document type declarations: no workbook part needs
// one, and refusing them leaves no room for entity expansion.
bool refuseDocumentType(QXmlStreamReader &xml, QString *error);

} // namespace velmar
