#include "tests/support/XDesktop.h"

#include "tests/support/WaitLimit.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>
#include <functional>
#include <stdexcept>

namespace {

constexpr int cStartMs = cWebTimeoutMs;

bool waitFor(const std::function<bool()>& aCondition)
{
    const QDeadlineTimer deadline(cStartMs);
    while (!aCondition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

bool XDesktopAvailable()
{
    for (const char* tool : {"Xvfb", "openbox", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

TXDesktop::TXDesktop(const QSize& aSize)
{
    StartServer(aSize);
    StartWindowManager();
}

TXDesktop::~TXDesktop()
{
    for (QProcess* process : {fWindowManager.get(), fServer.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(-1);
        }
    }
}

// Xvfb picks a free display itself and writes its number to the file
// descriptor it is given; its standard output is that descriptor.
void TXDesktop::StartServer(const QSize& aSize)
{
    fServer = std::make_unique<QProcess>();
    fServer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fServer->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("%1x%2x24").arg(aSize.width()).arg(aSize.height())});
    if (!waitFor([this] {
            fServer->waitForReadyRead(20);
            return fServer->state() == QProcess::NotRunning || fServer->canReadLine();
        }) ||
        fServer->state() == QProcess::NotRunning)
        throw std::runtime_error("Xvfb did not start");
    fDisplay = QLatin1Char(':') + QString::fromLatin1(fServer->readLine().trimmed());
}

// openbox sets _NET_SUPPORTING_WM_CHECK on the root window once it manages
// the screen; a window mapped before then would not be framed.
void TXDesktop::StartWindowManager()
{
    fWindowManager = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), fDisplay);
    fWindowManager->setProcessEnvironment(environment);
    fWindowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fWindowManager->setStandardOutputFile(QProcess::nullDevice());
    fWindowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!waitFor([this] {
            return fWindowManager->state() == QProcess::NotRunning ||
                   Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                       .contains(QStringLiteral("window id"));
        }) ||
        fWindowManager->state() == QProcess::NotRunning)
        throw std::runtime_error("openbox did not start");
}

QProcessEnvironment TXDesktop::Environment(QProcessEnvironment anEnvironment) const
{
    anEnvironment.insert(QStringLiteral("DISPLAY"), fDisplay);
    anEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    anEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return anEnvironment;
}

QString TXDesktop::Run(const QString& aTool, const QStringList& anArguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), fDisplay);
    tool.setProcessEnvironment(environment);
    tool.start(aTool, anArguments);
    if (!tool.waitForFinished(cStartMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}
