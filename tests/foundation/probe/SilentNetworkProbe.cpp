// Runs the connectivity probe where the name server takes every query and
// never answers: in network and mount namespaces of its own, with only the
// loopback device up, a UDP socket on 127.0.0.1:53 that nobody reads, and
// /etc/resolv.conf replaced by one naming it with a long time-out.
//
// Usage: quenlar_silent_network_probe RESOLV_CONF CONNECT_MS TOTAL_MS
// Writes RESOLV_CONF, then prints the probe's answer ("true" or "false") and
// the milliseconds it took. Exits 77, printing why, where the namespaces
// cannot be made (no root, no CAP_SYS_ADMIN, no /etc/resolv.conf).

#include "foundation/ZorvInternetUtils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kCannotRunHere = 77;

[[noreturn]] void cannotRun(const char* aStep)
{
    std::printf("%s: %s\n", aStep, std::strerror(errno));
    std::exit(kCannotRunHere);
}

void bringLoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        cannotRun("reading the loopback device");
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        cannotRun("bringing the loopback device up");
    close(fd);
}

// Stays open, unread, for the life of the process.
void bindSilentNameServer()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        cannotRun("binding 127.0.0.1:53");
}

void pointResolverAtIt(const char* aResolvConf)
{
    QFile conf(QString::fromLocal8Bit(aResolvConf));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n") < 0)
        cannotRun("writing the resolver's settings");
    conf.close();
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        cannotRun("making the mounts private");
    if (mount(aResolvConf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        cannotRun("mounting over /etc/resolv.conf");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s RESOLV_CONF CONNECT_MS TOTAL_MS\n", argv[0]);
        return 2;
    }
    // Before any thread starts: a process with threads cannot leave its mount namespace.
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        cannotRun("making network and mount namespaces");
    pointResolverAtIt(argv[1]);
    bringLoopbackUp();
    bindSilentNameServer();

    TZorvInternetUtils::SetConnectivityEndpoint(QStringLiteral("http://connectivity.quenlar.invalid/"),
                                                std::atoi(argv[2]), std::atoi(argv[3]));
    QElapsedTimer timer;
    timer.start();
    const bool connected = TZorvInternetUtils::HasInternetConnection();
    std::printf("%s %lld\n", connected ? "true" : "false", static_cast<long long>(timer.elapsed()));
    return 0;
}
