#!/usr/bin/env python3
"""Files that block whoever opens them, for the tests of file dialogs.

Usage: blocking_files.py FOLDER

Makes in FOLDER a named pipe "pipe", whose opening waits for the other
end (a reader for a writer, a writer for a reader), and a regular file "notes" without a type in its name, held under
a write lease: any other process that opens it waits until the lease ends
(the kernel ends it by itself after /proc/sys/fs/lease-break-time, 45 s by
default). So a program that reads a listed file's contents to learn its
type hangs, as it does on /proc/kmsg or a file of a hung network share.

Prints "ready" on its first line and holds until its stdin closes (or 60 s
pass). Then it lets go: the lease ends, and a reader or a writer waiting on the
pipe gets its other end. It prints what it saw as one JSON array: "notes opened" when
another process opened the file under the lease.
"""
import fcntl
import json
import os
import select
import signal
import sys

LIFETIME = 60


def main():
    folder = sys.argv[1]
    pipe = os.path.join(folder, "pipe")
    notes = os.path.join(folder, "notes")
    os.mkfifo(pipe)
    with open(notes, "w") as f:
        f.write("notes of the day\n")
    seen = []
    signal.signal(signal.SIGIO, lambda *_: seen.append("notes opened"))
    lease = os.open(notes, os.O_RDONLY)
    fcntl.fcntl(lease, fcntl.F_SETLEASE, fcntl.F_WRLCK)
    print("ready", flush=True)
    while select.select([sys.stdin], [], [], LIFETIME)[0] and sys.stdin.readline():
        pass
    os.close(lease)
    try:
        os.close(os.open(pipe, os.O_WRONLY | os.O_NONBLOCK))
    except OSError:
        pass  # no reader waits
    os.close(os.open(pipe, os.O_RDONLY | os.O_NONBLOCK))
    print(json.dumps(sorted(set(seen))), flush=True)


if __name__ == "__main__":
    main()
