#pragma once
// TWebEngineStart: what WebEngine must be told before the QApplication is
// made: the program's URL scheme (THtmlPanel) and the Chromium switches the
// program needs whatever the user gives WebEngine besides.
//
// The one switch keeps WebRTC off UDP in every page: no request interceptor
// and no content security policy sees a peer connection's traffic, and
// WebEngine has no setting that turns WebRTC off. The IP handling policy
// "disable_non_proxied_udp" lets a peer connection use UDP only through a
// proxy that carries it, which Chromium does not have: no STUN or TURN
// request over UDP, no UDP candidate, no connectivity check over UDP. A peer
// connection over TCP (TURN over TCP or TLS, ICE over TCP) is not held by it.
//
// WebEngine reads Chromium's switches from QTWEBENGINE_CHROMIUM_FLAGS when
// that is set, and then ignores the program's arguments; else from the
// arguments after "--webEngineArgs". The program's switches go last in
// whichever of the two WebEngine reads, so they win over a user's switch of
// the same name, and the user's other switches stay in force.
//
// Make one in main() before the QApplication, which takes Argc() and Argv();
// they stay valid while the object lives.

#include <QByteArray>
#include <QList>
#include <vector>

class TWebEngineStart {
public:
    TWebEngineStart(int aArgc, char** aArgv);
    TWebEngineStart(const TWebEngineStart&) = delete;
    TWebEngineStart& operator=(const TWebEngineStart&) = delete;

    int& Argc() { return fArgc; }
    char** Argv() { return fArgv.data(); }

    // QTWEBENGINE_CHROMIUM_FLAGS as set by the user, with the program's
    // switches.
    static QByteArray FlagsWithSwitches(const QByteArray& aFlags);
    // The program's arguments, with the program's switches among those
    // WebEngine takes.
    static QList<QByteArray> ArgumentsWithSwitches(QList<QByteArray> anArguments);

private:
    QList<QByteArray> fArguments;
    std::vector<char*> fArgv;
    int fArgc;
};
