#pragma once
// A file layer under SQLite for reading a database in place without
// creating, writing or deleting any file, for TSqliteDatabase alone.
//
// It passes everything to the system's layer but: the log and journal
// beside the database are opened read-only and never created or deleted;
// a shared-memory file a writer keeps is used as the system's layer uses it
// (read-only when the name asks for readonly_shm); and where there is no
// shared-memory file, the log's index is kept in this connection's own
// memory, as SQLite keeps it for a connection that holds the database
// alone. No file's owner, mode or time of change moves, also for root, for
// whom the system's layer would give a log, journal or shared-memory file
// it opens the database's owner and mode: registering the layer puts
// stand-ins for fchown and fchmod in the system's layer's table of system
// calls, which the whole process shares, and they refuse only the calls
// made while this layer opens a file it reads, on that thread.

// The name to hand to sqlite3_open_v2; the layer is registered on the first
// call.
const char* ZorvSqliteInPlaceVfs();
