/*
 * RunOracle runs a script from the oracles folder with the configured Python through RunTool.
 * DecodeRecord pipes bytes through records.py and splits its output into lines.
 */
#include "tests/support/Oracle.h"

#include "tests/support/ExternalTools.h"

TOracleResult RunOracle(const QString& aScript, const QStringList& aArguments, const QByteArray& aInput)
{
    return RunTool(QStringLiteral(QUENLAR_PYTHON), QStringList{QStringLiteral(QUENLAR_ORACLES_DIR "/") + aScript} + aArguments,
                   aInput);
}

QStringList DecodeRecord(const QByteArray& aBytes, const QString& aLayout)
{
    const TOracleResult result = RunOracle(QStringLiteral("records.py"), {aLayout}, aBytes);
    // A failure gives a single line starting "oracle failed:", so a test comparing lines fails and
    // shows the error.
    if (result.exitCode != 0)
        return {QStringLiteral("oracle failed: ") + result.errors};
    return result.output.split(u'\n', Qt::SkipEmptyParts);
}
