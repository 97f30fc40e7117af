#pragma once
// The named constants of a knowledge base: names registered by the value
// items, constant nodes and fuzzy arguments that use them, each with an
// optional value. Every registered user is told when a value is set.
//
// Names are unique without regard to case and kept in the order of the
// user's locale, case ignored. The list owns the values; it borrows its users.

#include "engine/core/DLists.h"

#include <QString>
#include <vector>

class DHierarchicalObject;
class TStream;

class DConstantList {
public:
    DConstantList();
    ~DConstantList();
    DConstantList(const DConstantList&) = delete;
    DConstantList& operator=(const DConstantList&) = delete;

    // Nothing for an empty name, a numeral or a name already there.
    void AddConstant(const QString& key);
    // False, and nothing added, for an unregistered name.
    bool SetConstant(const QString& key, double x);
    // The stored value; else the key read as a number; else ERROR_FLAG.
    double Value(const QString& key) const;
    bool GetConstant(const QString& key, double& x) const;
    QString GetConstantByIndex(int anIndex, double& x) const;
    int ConstantCount() const { return static_cast<int>(fPairs.size()); }

    void AddUser(DHierarchicalObject* anObject);
    void RemoveUser(DHierarchicalObject* anObject);

    void SaveToStream(TStream& aStream) const;
    void ReadFromStream(TStream& aStream);

private:
    struct TConstant {
        QString name;
        double value;
    };
    // The position of key, or where it would go.
    std::vector<TConstant>::const_iterator Find(const QString& key, bool& found) const;

    std::vector<TConstant> fPairs;
    DHierarchicalObjectList fUsers;
};
