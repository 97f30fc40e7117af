/*
 * Decides which Chromium switches WebEngine will read, before it starts. The constructor takes
 * QTWEBENGINE_CHROMIUM_FLAGS when it is set, else the arguments after --webEngineArgs, reports the
 * refused switches found there, and puts back the result of FlagsWithSwitches or
 * ArgumentsWithSwitches. fArgv points into the bytes of fArguments.
 */
#include "app/ui/uWebEngineStart.h"

#include "app/ui/uHtmlPanel.h"

#include <QtGlobal>
#include <algorithm>

namespace {

constexpr char cFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char cArgumentsMarker[] = "--webEngineArgs";
constexpr const char* cSwitches[] = {"--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
                                     "--disable-blink-features=WebTransport,SharedWorker"};
constexpr char cAngleSwitch[] = "--use-angle";

bool Refused(const QByteArray& aSwitch)
{
    // Only the bare switch or the switch with a value is refused: "--use-angle=gl" goes, a longer
    // name such as "--use-angle-x" stays.
    return aSwitch == cAngleSwitch || aSwitch.startsWith(QByteArray(cAngleSwitch) + '=');
}

// Takes the refused switches out of aSwitches; the ones taken out.
QList<QByteArray> TakeRefused(QList<QByteArray>& aSwitches, qsizetype aFrom = 0)
{
    // The stable partition keeps the order of the kept switches and of the refused ones handed
    // back; entries before aFrom are never looked at.
    const auto first = std::stable_partition(aSwitches.begin() + aFrom, aSwitches.end(),
                                             [](const QByteArray& aSwitch) { return !Refused(aSwitch); });
    const QList<QByteArray> refused(first, aSwitches.end());
    aSwitches.erase(first, aSwitches.end());
    return refused;
}

// Says on standard error which of the switches given the engine cannot take.
void SayLeftOut(QList<QByteArray> aGiven)
{
    const QList<QByteArray> refused = TakeRefused(aGiven);
    if (!refused.isEmpty())
        qWarning("Left out %s: this WebEngine draws with the system's OpenGL and has no ANGLE, and would end at its start. "
                 "--disable-gpu draws without the graphics processor.",
                 refused.join(' ').constData());
}

}  // namespace

TWebEngineStart::TWebEngineStart(int aArgc, char** aArgv) : fArguments(aArgv, aArgv + aArgc)
{
    THtmlPanel::RegisterUrlScheme();
    if (qEnvironmentVariableIsSet(cFlagsVariable)) {
        SayLeftOut(qgetenv(cFlagsVariable).simplified().split(' '));
        qputenv(cFlagsVariable, FlagsWithSwitches(qgetenv(cFlagsVariable)));
    } else {
        const qsizetype marker = fArguments.indexOf(cArgumentsMarker);
        // Without a marker WebEngine reads no switch from the arguments, so nothing is reported.
        SayLeftOut(marker < 0 ? QList<QByteArray>() : fArguments.mid(marker));
        fArguments = ArgumentsWithSwitches(fArguments);
    }
    for (QByteArray& argument : fArguments)
        fArgv.push_back(argument.data());
    fArgc = int(fArguments.size());
    // fArgc was taken before the trailing null, so it does not count it.
    fArgv.push_back(nullptr);
}

QByteArray TWebEngineStart::FlagsWithSwitches(const QByteArray& aFlags)
{
    QByteArrayList flags = aFlags.simplified().split(' ');
    // An empty or all-space value splits into one empty entry, which would become a leading space.
    // Example: "  --use-angle=gl  --foo" becomes "--foo" and the two program switches.
    flags.removeAll(QByteArray());
    TakeRefused(flags);
    for (const char* programSwitch : cSwitches)
        flags.append(programSwitch);
    return flags.join(' ');
}

QList<QByteArray> TWebEngineStart::ArgumentsWithSwitches(QList<QByteArray> anArguments)
{
    const qsizetype marker = anArguments.indexOf(cArgumentsMarker);
    // Either way the program's switches end up after the marker.
    if (marker < 0)
        anArguments.append(cArgumentsMarker);
    else
        TakeRefused(anArguments, marker);
    for (const char* programSwitch : cSwitches)
        anArguments.append(programSwitch);
    return anArguments;
}
