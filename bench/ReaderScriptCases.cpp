// The script host's worst cases: a few bytes of script that fill what the
// host keeps outside the script heap, the page they print or the host
// objects they make, under the engine's own memory and time limits.

#include "app/ZorvBesenUtils.h"
#include "bench/ReaderBenchCase.h"

#include <QElapsedTimer>

namespace {

QString RunScript(const QByteArray& aInput)
{
    QString page;
    TBesenEngine engine;
    TBesenHelper::RegisterOutputFunctions(engine, page, [](const QString& aText) { return aText; });
    TDeviceCapabilitiesBesenObject::BesenRegister(engine);
    QElapsedTimer run;
    run.start();
    const std::optional<TBesenScriptError> error = engine.Execute(QString::fromUtf8(aInput));
    const double seconds = double(run.elapsed()) / 1000;
    const QString outcome = error ? QStringLiteral("refused: %1: %2").arg(error->Name, error->Message)
                                  : QStringLiteral("ran to its end");
    return outcome + QStringLiteral(" after %1 s; a page of %2 characters").arg(seconds).arg(page.size());
}

TReaderBenchCase Script(const QString& aName, const QString& aSizeMeaning, const QString& aScript,
                        QList<qint64> aSizes, qint64 aSmokeSize)
{
    return {aName, aSizeMeaning, aSizes, aSmokeSize,
            [aScript](qint64 aSize) { return aScript.arg(aSize).toUtf8(); }, RunScript};
}

}  // namespace

QList<TReaderBenchCase> ScriptReaderCases()
{
    return {
        Script(QStringLiteral("script-print-loop"), QStringLiteral("prints of a million characters at most"),
               QStringLiteral("var s = new Array(1000001).join('x');\nfor (var i = 0; i < %1; i++) print(s);"),
               {200, 400}, 2),
        Script(QStringLiteral("script-host-objects"), QStringLiteral("devices at most"),
               QStringLiteral("var a = [];\nfor (var i = 0; i < %1; i++) a.push(new Device());"),
               {2000000, 4000000}, 100),
    };
}
