#pragma once
// The identity of a knowledge base: a list of integers that records where the
// knowledge base came from and every revision saved since. Laid out as
// [count, 0, 0, 0, (time, random)*]: entry 0 is the number of entries after
// it, three reserved entries, then one (Unix seconds, 0..65534) pair per
// branch. Two copies of one knowledge base share a leading part and differ
// from the branch where they were changed apart.
//
// Times are kept as 32-bit signed integers, as stored; they are taken and
// given back as unsigned seconds, so they wrap rather than overflow.

#include "foundation/ZorvTime.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class TStream;

using ZorvIntegerArray = std::vector<qint32>;

enum class KV_KbGuidMatchType : int { kbgm_None, kbgm_Match, kbgm_Partial };

class DGuid {
public:
    ZorvIntegerArray guid;

    // Int32 n, then n Int32 entries, entry 0 first.
    void ReadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

    // A new origin: 3, 0, 0, 0, then one branch.
    void MakeNew();
    // Appends a (now, random) pair; nothing for an empty identity.
    void AddBranch();
    // Six entries (existing values kept, new ones 0), entry 0 set to 5.
    void Reset();
    bool IsNull() const { return guid.empty(); }
    QString AsString() const;
    // The time of the last branch; the zero date-time with fewer than 5 entries.
    TDateTime LastMod() const;

    // -1: different origins; 0: the same revision; 1: one knowledge base
    // changed apart after a common revision (diff1, diff2 and when are then
    // set, else 0); 2 or 3: only the reserved entries or fewer agree.
    static qint32 Compare(const DGuid& guid1, const DGuid& guid2, qint32& diff1, qint32& diff2, TDateTime& when);
};
