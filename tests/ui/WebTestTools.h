#pragma once
// Driving WebEngine pages in tests as a user would: run a script and wait for
// its answer, click an element with the mouse, wait for a condition. Every
// wait ends at a time-out; none sleeps a fixed time.

#include "tests/support/WaitLimit.h"

#include <QEventLoop>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

// Runs a real event loop while it waits: QTest::qWaitFor sleeps between
// rounds of events, which makes every exchange with WebEngine's processes
// wait for the next round.
inline bool WaitUntil(const std::function<bool()>& aCondition, int aTimeoutMs = cWebTimeoutMs)
{
    if (aCondition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    bool met = false;
    // Once met, the condition is asked no more: the loop may end only after
    // a nested one that the program runs meanwhile.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &poll, &aCondition, &met] {
        met = aCondition();
        if (met) {
            poll.stop();
            loop.quit();
        }
    });
    QTimer::singleShot(aTimeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return met;
}

// The value of a script run in the page's own world; invalid on time-out.
inline QVariant RunPageScript(QWebEnginePage* aPage, const QString& aScript)
{
    QVariant result;
    bool done = false;
    aPage->runJavaScript(aScript, [&result, &done](const QVariant& aValue) {
        result = aValue;
        done = true;
    });
    WaitUntil([&done] { return done; });
    return result;
}

// Clicks the middle of the element that the page's script expression
// names with the left mouse button; the element may sit in a shadow tree.
inline bool ClickElementFoundBy(QWebEngineView* aView, const QString& anElementExpression)
{
    const QString script = QStringLiteral("(function (e) { var r = e.getBoundingClientRect();"
                                          " return [r.left + r.width / 2, r.top + r.height / 2]; })(%1)")
                               .arg(anElementExpression);
    const QVariantList centre = RunPageScript(aView->page(), script).toList();
    if (centre.size() != 2 || !aView->focusProxy())
        return false;
    const QPoint point(int(centre[0].toDouble()), int(centre[1].toDouble()));
    QTest::mouseClick(aView->focusProxy(), Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

// Clicks the middle of the element with that id with the left mouse button.
inline bool ClickElement(QWebEngineView* aView, const QString& aElementId)
{
    return ClickElementFoundBy(aView, QStringLiteral("document.getElementById('") +
                                          QString(aElementId).replace(QLatin1String("'"), QLatin1String("\\'")) +
                                          QStringLiteral("')"));
}
