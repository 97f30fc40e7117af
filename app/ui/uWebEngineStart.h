#pragma once
// TWebEngineStart: what WebEngine must be told before the QApplication is
// made: the program's URL scheme (THtmlPanel) and the Chromium switches the
// program needs whatever the user gives WebEngine besides.
//
// The switches close what no request interceptor and no content security
// policy sees, in every page and every frame:
// - WebRTC stays off UDP. WebEngine has no setting that turns WebRTC off; the
//   IP handling policy "disable_non_proxied_udp" lets a peer connection use
//   UDP only through a proxy that carries it, which Chromium does not have:
//   no STUN or TURN request over UDP, no UDP candidate, no connectivity check
//   over UDP. A peer connection over TCP (TURN over TCP or TLS, ICE over TCP)
//   is not held by it.
// - There are no shared workers (whose WebSockets pass the interceptors) and
//   no WebTransport (which sends its datagrams over QUIC): neither
//   constructor exists in any page, frame or worker.
//
// WebEngine reads Chromium's switches from QTWEBENGINE_CHROMIUM_FLAGS when
// that is set, and then ignores the program's arguments; else from the
// arguments after "--webEngineArgs". The program's switches go last in
// whichever of the two WebEngine reads, so they win over a user's switch of
// the same name, and the user's other switches stay in force (Blink features
// that a user's own --disable-blink-features turns off stay off too: the
// engine takes every such switch given).
//
// A switch the engine cannot take is left out, and standard error says why:
// --use-angle. This WebEngine draws with the system's OpenGL (it puts its
// own --use-gl in place of a user's) and has no ANGLE; its GPU thread ends
// the program with a segmentation fault at the start when --use-angle names
// one, whatever other switches are given.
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
    // switches and without those the engine cannot take.
    static QByteArray FlagsWithSwitches(const QByteArray& aFlags);
    // The program's arguments, with the program's switches among those
    // WebEngine takes, and without those it cannot take.
    static QList<QByteArray> ArgumentsWithSwitches(QList<QByteArray> anArguments);

private:
    QList<QByteArray> fArguments;
    std::vector<char*> fArgv;
    int fArgc;
};
