/*
 * Starts Xvfb and reads its display from the line it prints, then starts openbox there and polls
 * xprop until openbox publishes both its check window and its client list. Docks come from a
 * helper program and count as ready once the root window's work area equals the screen less their
 * margins. Every wait polls its condition about every 50 ms for up to cWebTimeoutMs, and failure
 * raises std::runtime_error naming the step. The destructor stops the docks, the window manager
 * and the server in that order, so clients go before their server.
 */
#include "tests/support/XDesktop.h"

#include "tests/support/WaitLimit.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <functional>
#include <stdexcept>

namespace {

// Each step of a start, on a machine that may be busy with other work.
constexpr int cStepMs = cWebTimeoutMs;

// Whether aCondition came true within a step's time.
bool WaitFor(const std::function<bool()>& aCondition)
{
    // The condition is checked before the deadline, so one already true returns at once; each
    // failed check sleeps 50 ms.
    const QDeadlineTimer deadline(cStepMs);
    while (!aCondition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

std::string OutOfTime(const char* aStep)
{
    // With cStepMs at 90000 this reads "timed out after 90 s waiting until ...".
    return "timed out after " + std::to_string(cStepMs / 1000) + " s waiting until " + aStep;
}

std::string Ended(const QProcess& aProcess, const char* aStep)
{
    return aProcess.program().toStdString() + " ended with status " + std::to_string(aProcess.exitCode()) + " before " +
           aStep;
}

void Stop(QProcess* aProcess)
{
    // Null and already ended processes are skipped, so the destructor may pass members that were
    // never created.
    if (!aProcess || aProcess->state() == QProcess::NotRunning)
        return;
    aProcess->terminate();
    // terminate asks the process to end; after 5 s it is killed, and the unbounded wait that
    // follows reaps it.
    if (!aProcess->waitForFinished(5000))
        aProcess->kill();
    aProcess->waitForFinished(-1);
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

QList<qint64> XPropertyNumbers(const QString& aLine)
{
    static const QRegularExpression number(QStringLiteral("0x[0-9a-f]+|\\d+"));
    QList<qint64> numbers;
    // Numbers are taken only from the closing parenthesis of the type onward, so digits in the
    // name or type are not read; a line without ')' gives none.
    const qsizetype type = aLine.indexOf(u')');
    if (type < 0)
        return numbers;
    for (const QRegularExpressionMatch& match : number.globalMatch(aLine.mid(type)))
        numbers << match.captured().toLongLong(nullptr, 0);
    return numbers;
}

TXDesktop::TXDesktop(const QSize& aSize) : fSize(aSize)
{
    // The server comes first: the window manager needs fDisplay.
    StartServer(aSize);
    StartWindowManager();
}

TXDesktop::~TXDesktop()
{
    for (QProcess* process : {fDocks.get(), fWindowManager.get(), fServer.get()})
        Stop(process);
}

// Xvfb picks a free display itself and writes its number to the file
// descriptor it is given; its standard output is that descriptor.
void TXDesktop::StartServer(const QSize& aSize)
{
    fServer = std::make_unique<QProcess>();
    fServer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -displayfd 1 makes Xvfb write the display number to its standard output; the screen is the
    // test's size at depth 24.
    fServer->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("%1x%2x24").arg(aSize.width()).arg(aSize.height())});
    const char* const step = "Xvfb told its display";
    // The short read wait lets the line arrive; the poll also ends if Xvfb exits.
    if (!WaitFor([this] {
            fServer->waitForReadyRead(50);
            return fServer->state() == QProcess::NotRunning || fServer->canReadLine();
        }))
        throw std::runtime_error(OutOfTime(step));
    // No line after the wait means Xvfb ended first.
    if (!fServer->canReadLine())
        throw std::runtime_error(Ended(*fServer, step));
    // Xvfb writes only the number, so "12" becomes ":12".
    fDisplay = QLatin1Char(':') + QString::fromLatin1(fServer->readLine().trimmed());
}

// A window manager that does not come up on a busy machine is started once
// more before the desktop gives up.
void TXDesktop::StartWindowManager()
{
    const QString failure = TryStartWindowManager();
    if (!failure.isEmpty()) {
        // The first process is stopped before a second one is started; if that one fails too, the
        // error joins both reasons.
        Stop(fWindowManager.get());
        const QString again = TryStartWindowManager();
        if (!again.isEmpty())
            throw std::runtime_error((failure + QStringLiteral("; started again, ") + again).toStdString());
    }
}

// openbox sets _NET_SUPPORTING_WM_CHECK on the root window early in its
// start, and the list of the windows it manages only once it is ready for
// them: a window mapped before then may not be framed, nor a panel's edges
// left out of the work area.
QString TXDesktop::TryStartWindowManager()
{
    fWindowManager = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), fDisplay);
    fWindowManager->setProcessEnvironment(environment);
    fWindowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its output is discarded while its errors reach the test's log.
    fWindowManager->setStandardOutputFile(QProcess::nullDevice());
    fWindowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    const char* const step = "openbox managed the screen";
    const auto managing = [this] {
        const QString root = Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"),
                                                           QStringLiteral("_NET_CLIENT_LIST")});
        // Run gives an empty text on any failure, which matches neither property, so polling just
        // goes on.
        return root.contains(QStringLiteral("_NET_SUPPORTING_WM_CHECK(WINDOW)")) &&
               root.contains(QStringLiteral("_NET_CLIENT_LIST(WINDOW)"));
    };
    // The state is checked first, so an openbox that died ends the wait at once instead of after
    // the full step.
    if (!WaitFor([&] { return fWindowManager->state() == QProcess::NotRunning || managing(); }))
        return QString::fromStdString(OutOfTime(step));
    if (fWindowManager->state() == QProcess::NotRunning)
        return QString::fromStdString(Ended(*fWindowManager, step));
    return {};
}

void TXDesktop::ReserveEdges(const QMargins& aReserved)
{
    // Each call replaces the earlier docks, so only the latest margins are reserved.
    Stop(fDocks.get());
    fDocks = std::make_unique<QProcess>();
    fDocks->setProcessEnvironment(Environment(QProcessEnvironment::systemEnvironment()));
    fDocks->setProcessChannelMode(QProcess::ForwardedChannels);
    fDocks->start(QStringLiteral(QUENLAR_TEST_DOCK),
                  {QString::number(aReserved.left()), QString::number(aReserved.right()), QString::number(aReserved.top()),
                   QString::number(aReserved.bottom())});
    // For a 1024x768 screen with left 40 and top 30 reserved, this is 40,30 984x738.
    const QRect expected = QRect(QPoint(0, 0), fSize).marginsRemoved(aReserved);
    const char* const step = "the work area left out the docks' edges";
    QRect area;
    // area is kept outside the lambda so that the timeout message can show the last work area
    // read.
    if (!WaitFor([&] {
            area = WorkArea();
            return fDocks->state() == QProcess::NotRunning || area == expected;
        }))
        throw std::runtime_error(OutOfTime(step) + QStringLiteral(" (it is %1,%2 %3x%4)")
                                                       .arg(area.x())
                                                       .arg(area.y())
                                                       .arg(area.width())
                                                       .arg(area.height())
                                                       .toStdString());
    // A dock program that exits also ends the wait; this tells that case from success.
    if (fDocks->state() == QProcess::NotRunning)
        throw std::runtime_error(Ended(*fDocks, step));
}

QRect TXDesktop::WorkArea() const
{
    const QList<qint64> area =
        XPropertyNumbers(Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
    // Fewer than four numbers, as before the window manager sets the property, give a null
    // rectangle.
    return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])) : QRect();
}

QProcessEnvironment TXDesktop::Environment(QProcessEnvironment anEnvironment) const
{
    anEnvironment.insert(QStringLiteral("DISPLAY"), fDisplay);
    anEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Removing WAYLAND_DISPLAY, together with the xcb platform, keeps Qt programs on this X
    // display and off any Wayland session.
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
    // A timeout, a crash and a non-zero exit all give an empty text, which callers polling through
    // WaitFor treat as "not yet".
    if (!tool.waitForFinished(cStepMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}
