#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zavod {

class Spooler;

// Every job on the spooler carries this name, whatever it prints.
inline constexpr QStringView kSpoolerDocumentName = u"POS Receipt";

// Sends `bytes` as one raw job to the spooler printer `name`: open, start the document, start a
// page, write until every byte is taken, then close whatever was opened, innermost first, on
// every path. Throws `PrinterException` naming the step that failed and the spooler's error
// number. Blocks: run it on a worker thread.
void writeToSpoolerPrinter(Spooler& spooler, const QString& name, const QByteArray& bytes);

// The spooler's printer names, sorted by their lower-case forms; empty when it has none. Throws
// `PrinterException` when the spooler cannot be asked. Blocks: run it on a worker thread.
QStringList listSpoolerPrinters(Spooler& spooler);

} // namespace zavod
