#pragma once
// The limit of the tests' waits: for a state of the window or a page, for
// another process (a tool, an oracle, the program itself) or for a lock.
// Generous, since many WebEngine processes and builds may share the machine
// during a test run; a wait ends as soon as what it waits for is there.

inline constexpr int cWebTimeoutMs = 90000;
