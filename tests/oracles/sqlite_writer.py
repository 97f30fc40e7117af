"""A writer of an SQLite database, through Python's sqlite3 module, for the
tests of reading beside a writer.

Usage: sqlite_writer.py PATH STATE

PATH holds the table towns (name). STATE is one of:
- idle: in the write-ahead-log mode with automatic checkpoints off, commits
  the row "Bexham" and holds its connection open outside any transaction;
- writing: the same, then adds the row "Cordale" in a transaction it holds
  open without committing;
- crash: in the rollback-journal mode, with a page cache of one page so that
  changed pages reach the file before the commit, changes every row and is
  killed in the middle of that transaction, leaving a hot journal.

A live state prints "ready" on its first line and holds until its stdin
closes; then it prints [] (it records nothing) and ends.
"""

import os
import signal
import sqlite3
import sys

import system_python


def main():
    system_python.rerun()
    path, state = sys.argv[1], sys.argv[2]
    db = sqlite3.connect(path, isolation_level=None)
    if state == "crash":
        db.execute("PRAGMA journal_mode=DELETE")
        db.execute("PRAGMA cache_size=1")
        db.execute("BEGIN")
        db.execute("UPDATE towns SET name = 'half written'")
        os.kill(os.getpid(), signal.SIGKILL)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA wal_autocheckpoint=0")
    db.execute("INSERT INTO towns VALUES ('Bexham')")
    if state == "writing":
        db.execute("BEGIN")
        db.execute("INSERT INTO towns VALUES ('Cordale')")
    print("ready", flush=True)
    sys.stdin.read()
    print("[]", flush=True)


if __name__ == "__main__":
    main()
