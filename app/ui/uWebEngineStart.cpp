#include "app/ui/uWebEngineStart.h"

#include "app/ui/uHtmlPanel.h"

#include <QtGlobal>

namespace {

constexpr char cFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char cArgumentsMarker[] = "--webEngineArgs";
constexpr const char* cSwitches[] = {"--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
                                     "--disable-blink-features=WebTransport,SharedWorker"};

}  // namespace

TWebEngineStart::TWebEngineStart(int aArgc, char** aArgv) : fArguments(aArgv, aArgv + aArgc)
{
    THtmlPanel::RegisterUrlScheme();
    if (qEnvironmentVariableIsSet(cFlagsVariable))
        qputenv(cFlagsVariable, FlagsWithSwitches(qgetenv(cFlagsVariable)));
    else
        fArguments = ArgumentsWithSwitches(fArguments);
    for (QByteArray& argument : fArguments)
        fArgv.push_back(argument.data());
    fArgc = int(fArguments.size());
    fArgv.push_back(nullptr);
}

QByteArray TWebEngineStart::FlagsWithSwitches(const QByteArray& aFlags)
{
    QByteArrayList flags{aFlags.trimmed()};
    flags.removeAll(QByteArray());
    for (const char* programSwitch : cSwitches)
        flags.append(programSwitch);
    return flags.join(' ');
}

QList<QByteArray> TWebEngineStart::ArgumentsWithSwitches(QList<QByteArray> anArguments)
{
    if (!anArguments.contains(cArgumentsMarker))
        anArguments.append(cArgumentsMarker);
    for (const char* programSwitch : cSwitches)
        anArguments.append(programSwitch);
    return anArguments;
}
