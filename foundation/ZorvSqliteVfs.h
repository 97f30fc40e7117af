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
// alone.

// The name to hand to sqlite3_open_v2; the layer is registered on the first
// call.
const char* ZorvSqliteInPlaceVfs();
