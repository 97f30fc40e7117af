#pragma once
// A disk whose every sync is slow, for the benchmarks: an SQLite file layer
// over the system's default one that passes every call on, and makes each
// sync of a file take aSyncMs longer first. Registered as the default layer,
// so every database the process opens from then on goes through it (the
// user database among them). Call once, before the first database is
// opened; the layer lives until the process ends.

void UseSlowSyncVfs(int aSyncMs);
