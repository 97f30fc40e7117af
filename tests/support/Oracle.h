#pragma once
// Outside readers for the tests: Python scripts in tests/oracles that decode
// or check what our code wrote, independently of our own readers.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "tests/support/QtPrinters.h"

struct TOracleResult {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs tests/oracles/<aScript> with the arguments, feeding aInput on stdin.
TOracleResult RunOracle(const QString& aScript, const QStringList& aArguments, const QByteArray& aInput = {});

// Decodes aBytes with records.py against a layout such as "i S d ?" and
// returns one line per field (see records.py).
QStringList DecodeRecord(const QByteArray& aBytes, const QString& aLayout);
