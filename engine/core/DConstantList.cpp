/*
 * Keeps the constants in a vector sorted by locale comparison of names, so Find's binary search
 * serves every lookup and AddConstant inserts at the position Find returns, which keeps the order.
 * A registered name holds ERROR_FLAG until SetConstant gives it a value, and each successful set
 * notifies every user in fUsers. Streams carry only constants that have a value, and
 * ReadFromStream sets values only for names already registered, so the users must add their names
 * before a list is read.
 */
#include "engine/core/DConstantList.h"

#include "engine/core/DHierarchicalObject.h"
#include "engine/uKVEng_Types.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTextCompare.h"

#include <algorithm>
#include <cmath>

DConstantList::DConstantList() : fUsers(false) {}

DConstantList::~DConstantList() = default;

// Binary search on the sorted vector: with names a and c, key b returns the iterator at c with
// found false, which is exactly where AddConstant inserts it.
std::vector<DConstantList::TConstant>::const_iterator DConstantList::Find(const QString& key, bool& found) const
{
    const auto at = std::lower_bound(fPairs.begin(), fPairs.end(), key, [](const TConstant& c, const QString& k) {
        return TZorvTextCompare::LocaleCompare(c.name, k) < 0;
    });
    found = at != fPairs.end() && TZorvTextCompare::LocaleCompare(at->name, key) == 0;
    return at;
}

void DConstantList::AddConstant(const QString& key)
{
    // Numerals are never registered; Value reads them as numbers instead.
    if (key.isEmpty() || TZorvMathUtils::IsValidDouble(key))
        return;
    bool found;
    const auto at = Find(key, found);
    if (!found)
        fPairs.insert(at, {key, ERROR_FLAG});
}

bool DConstantList::SetConstant(const QString& key, double x)
{
    bool found;
    const auto at = Find(key, found);
    if (!found)
        return false;
    fPairs[at - fPairs.begin()].value = Finite(x);
    // Users may register or leave while they are told, so tell a copy.
    const std::vector<DHierarchicalObject*> users(fUsers.begin(), fUsers.end());
    for (DHierarchicalObject* user : users)
        user->ValueChanged();
    return true;
}

double DConstantList::Value(const QString& key) const
{
    bool found;
    const auto at = Find(key, found);
    // A registered name that still has no value falls through to reading the key as a number.
    if (found && at->value != ERROR_FLAG)
        return at->value;
    double number;
    return TZorvMathUtils::ZorvVal(key, number) ? number : ERROR_FLAG;
}

bool DConstantList::GetConstant(const QString& key, double& x) const
{
    bool found;
    const auto at = Find(key, found);
    x = found ? at->value : ERROR_FLAG;
    return found;
}

QString DConstantList::GetConstantByIndex(int anIndex, double& x) const
{
    if (anIndex < 0 || anIndex >= ConstantCount()) {
        x = ERROR_FLAG;
        return QString();
    }
    x = fPairs[anIndex].value;
    return fPairs[anIndex].name;
}

void DConstantList::AddUser(DHierarchicalObject* anObject)
{
    if (!fUsers.Includes(anObject))
        fUsers.Add(anObject);
}

void DConstantList::RemoveUser(DHierarchicalObject* anObject)
{
    fUsers.Remove(anObject);
}

void DConstantList::SaveToStream(TStream& aStream) const
{
    const auto count = std::count_if(fPairs.begin(), fPairs.end(),
                                      [](const TConstant& c) { return c.value != ERROR_FLAG; });
    // Unset constants are skipped here and in the loop below, so the count always matches the
    // records written.
    aStream.WriteInt(static_cast<qint32>(count));
    for (const TConstant& c : fPairs) {
        if (c.value == ERROR_FLAG)
            continue;
        aStream.WriteString(c.name);
        aStream.WriteDouble(c.value);
    }
}

void DConstantList::ReadFromStream(TStream& aStream)
{
    const qint32 count = aStream.ReadInt();
    for (qint32 i = 0; i < count; ++i) {
        const QString name = aStream.ReadString();
        const double value = aStream.ReadDouble();
        // A stored value that is no finite number counts as no value.
        SetConstant(name, value);
    }
}
