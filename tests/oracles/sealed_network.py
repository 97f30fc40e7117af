#!/usr/bin/env python3
"""Runs a command in a network of its own where everything that leaves a
program is seen: network and mount namespaces of its own, the loopback device
up with a local route for every IPv4 and IPv6 address (so any connection or
datagram, to whatever address, ends on this machine's loopback), and
/etc/resolv.conf naming a name server on 127.0.0.1 that answers every address
query with a loopback address.

Usage: sealed_network.py LOG -- COMMAND [ARGUMENT...]
Appends one line to LOG, at once, for each
  dns NAME TYPE       query the name server gets (over UDP or TCP)
  tcp ADDRESS PORT    connection opened (its first packet)
  udp ADDRESS PORT    datagram sent, but for those to the name server
A pair of virtual Ethernet devices is up too, 10.0.0.1 on one, so that
programs that ignore the loopback device (WebRTC) find a network to use.
The COMMAND runs with SEALED_NETWORK_LOG=LOG in its environment; the exit
status is the COMMAND's. Exits 77, printing why, where the network cannot be
made (not root, no namespaces, no `ip` command).
"""
import ctypes
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading

CANNOT_RUN_HERE = 77
# Seconds the listeners may take to start and to log what is still waiting at
# the end: generous, as the tests' other waits, on a busy machine.
WAIT_LIMIT = 90
CLONE_NEWNS = 0x00020000
CLONE_NEWNET = 0x40000000
MS_REC = 0x4000
MS_PRIVATE = 1 << 18
MS_BIND = 0x1000
ETH_P_ALL = 0x0003
PACKET_OUTGOING = 4
PR_SET_PDEATHSIG = 1
ANSWER_V4 = socket.inet_aton("127.0.0.1")
ANSWER_V6 = socket.inet_pton(socket.AF_INET6, "::1")

libc = ctypes.CDLL(None, use_errno=True)


def cannot_run(step, detail=None):
    print(f"{step}: {detail or os.strerror(ctypes.get_errno())}", flush=True)
    sys.exit(CANNOT_RUN_HERE)


def make_network(resolv_conf):
    if libc.unshare(CLONE_NEWNET | CLONE_NEWNS) != 0:
        cannot_run("making network and mount namespaces")
    if libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        cannot_run("making the mounts private")
    with open(resolv_conf, "w") as conf:
        conf.write("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n")
    if libc.mount(resolv_conf.encode(), b"/etc/resolv.conf", None, MS_BIND, None) != 0:
        cannot_run("mounting over /etc/resolv.conf")
    ip = shutil.which("ip")
    if not ip:
        cannot_run("routing every address to the loopback device", "no ip command")
    for command in (["link", "set", "lo", "up"],
                    ["link", "add", "wire0", "type", "veth", "peer", "name", "wire1"],
                    ["address", "add", "10.0.0.1/24", "dev", "wire0"],
                    ["link", "set", "wire0", "up"],
                    ["link", "set", "wire1", "up"],
                    ["-4", "route", "replace", "local", "0.0.0.0/0", "dev", "lo", "table", "local"],
                    ["-6", "route", "replace", "local", "::/0", "dev", "lo", "table", "local"]):
        run = subprocess.run([ip] + command, capture_output=True, text=True)
        if run.returncode != 0:
            cannot_run("ip " + " ".join(command), run.stderr.strip())


class Log:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1)
        self.lock = threading.Lock()

    def write(self, line):
        with self.lock:
            self.file.write(line + "\n")


def query_name(message):
    """The question's name and type of a DNS query, and where it ends."""
    labels, at = [], 12
    while at < len(message) and message[at] != 0:
        length = message[at]
        labels.append(message[at + 1:at + 1 + length].decode("ascii", "replace"))
        at += 1 + length
    qtype = struct.unpack("!H", message[at + 1:at + 3])[0] if at + 3 <= len(message) else 0
    return ".".join(labels), qtype, at + 5


def answer(query):
    """A reply with a loopback address for A and AAAA, nothing for the rest."""
    name, qtype, end = query_name(query)
    records = b""
    if qtype in (1, 28):
        data = ANSWER_V4 if qtype == 1 else ANSWER_V6
        records = struct.pack("!HHHIH", 0xC00C, qtype, 1, 60, len(data)) + data
    flags = 0x8180 | (query[2] & 0x01) << 8
    header = query[:2] + struct.pack("!HHHHH", flags, 1, 1 if records else 0, 0, 0)
    return name, qtype, header + query[12:end] + records


TYPES = {1: "A", 28: "AAAA", 65: "HTTPS", 5: "CNAME", 12: "PTR", 16: "TXT", 33: "SRV"}


def log_query(log, query):
    name, qtype, reply = answer(query)
    log.write(f"dns {name} {TYPES.get(qtype, qtype)}")
    return reply


def serve_dns_tcp(connection, log):
    with connection:
        data = b""
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                return
            data += chunk
            while len(data) >= 2 and len(data) >= 2 + struct.unpack("!H", data[:2])[0]:
                length = struct.unpack("!H", data[:2])[0]
                reply = log_query(log, data[2:2 + length])
                data = data[2 + length:]
                connection.sendall(struct.pack("!H", len(reply)) + reply)


def packet_event(data):
    """The event of one outgoing IP packet on the loopback device, or None."""
    version = data[0] >> 4 if data else 0
    if version == 4 and len(data) >= 20:
        protocol, header = data[9], (data[0] & 0x0F) * 4
        address = socket.inet_ntop(socket.AF_INET, data[16:20])
    elif version == 6 and len(data) >= 40:
        protocol, header = data[6], 40
        address = socket.inet_ntop(socket.AF_INET6, data[24:40])
    else:
        return None
    transport = data[header:]
    if len(transport) < 14 and protocol == 6 or len(transport) < 8:
        return None
    source, port = struct.unpack("!HH", transport[:4])
    if protocol == 6:
        flags = transport[13]
        syn, ack = flags & 0x02, flags & 0x10
        return f"tcp {address} {port}" if syn and not ack else None
    if protocol == 17 and port != 53 and source != 53:
        return f"udp {address} {port}"
    return None


def watch(log, stop):
    """Logs until told to stop, and then what is still waiting."""
    packets = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(ETH_P_ALL))
    dns_udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    dns_udp.bind(("127.0.0.1", 53))
    dns_tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    dns_tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    dns_tcp.bind(("127.0.0.1", 53))
    dns_tcp.listen(16)
    ready.set()
    while True:
        readable, _, _ = select.select([packets, dns_udp, dns_tcp], [], [], 0.05)
        if not readable and stop.is_set():
            return
        for source in readable:
            if source is packets:
                data, address = packets.recvfrom(65536)
                event = packet_event(data) if address[2] == PACKET_OUTGOING else None
                # Port 53 over TCP is the name server's own: its queries are logged by name.
                if event and not event.endswith(" 53"):
                    log.write(event)
            elif source is dns_udp:
                query, client = dns_udp.recvfrom(65536)
                dns_udp.sendto(log_query(log, query), client)
            else:
                connection, _ = dns_tcp.accept()
                threading.Thread(target=serve_dns_tcp, args=(connection, log), daemon=True).start()


ready = threading.Event()


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    log_path, command = os.path.abspath(sys.argv[1]), sys.argv[3:]
    with tempfile.TemporaryDirectory() as folder:
        make_network(os.path.join(folder, "resolv.conf"))
        log, stop = Log(log_path), threading.Event()
        watcher = threading.Thread(target=watch, args=(log, stop), daemon=True)
        watcher.start()
        if not ready.wait(WAIT_LIMIT):
            cannot_run("starting the listeners", "no answer")
        # The command goes with this script, also when it is killed.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
        status = subprocess.run(command, env=dict(os.environ, SEALED_NETWORK_LOG=log_path),
                                preexec_fn=lambda: libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)).returncode
        stop.set()
        watcher.join(WAIT_LIMIT)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
