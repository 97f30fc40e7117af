#pragma once
// The typed lists of the engine, all made from TZorvObjectList. Whoever makes
// a list decides whether it owns its items.
//
// The topic lists add three sorts. Both value sorts run opposite to their
// names (Ascending puts the larger values first), as the impact ranking and
// the runtime pages expect; the name sort folds only ASCII a-z to A-Z.

#include "foundation/ZorvGenericLists.h"
#include "foundation/ZorvTextCompare.h"

class DArgNode;
class DBossNode;
class DCalcedVarNode;
class DChoiceItem;
class DGoalGroupNode;
class DGoalNode;
class DHierarchicalObject;
class DKnowledgeBase;
class DNode;
class DProxyNode;
class DSimpleVarNode;

template <typename T>
class DCustomBossNodeList : public TZorvObjectList<T> {
public:
    using TZorvObjectList<T>::TZorvObjectList;

    void SortOnNameAscending()
    {
        this->Sort([](const T* a, const T* b) { return TZorvTextCompare::AsciiCompare(a->GetName(), b->GetName()) < 0; });
    }
    void SortOnValueAscending()
    {
        this->Sort([](T* a, T* b) { return ZorvLargerValueFirst(a->Evaluate(), b->Evaluate()); });
    }
    void SortOnValueDescending()
    {
        this->Sort([](T* a, T* b) { return ZorvSmallerValueFirst(a->Evaluate(), b->Evaluate()); });
    }
};

using DBossNodeList = DCustomBossNodeList<DBossNode>;
using DSimpleVarNodeList = DCustomBossNodeList<DSimpleVarNode>;
using DCalcedVarNodeList = DCustomBossNodeList<DCalcedVarNode>;
using DGoalNodeList = DCustomBossNodeList<DGoalNode>;
using DGoalGroupNodeList = DCustomBossNodeList<DGoalGroupNode>;

using DNodeList = TZorvObjectList<DNode>;
using DProxyNodeList = TZorvObjectList<DProxyNode>;
using DChoiceItemList = TZorvObjectList<DChoiceItem>;
using DArgNodeList = TZorvObjectList<DArgNode>;
using DHierarchicalObjectList = TZorvObjectList<DHierarchicalObject>;
using DKnowledgeBaseList = TZorvObjectList<DKnowledgeBase>;
