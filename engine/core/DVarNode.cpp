/*
 * Implements variable topics: the value comes from a choice item, owned or borrowed, or from an
 * equation child in calculated variables, and each evaluation pushes it into every argument
 * through CompareToVar so that proxies read argument results against it. Arguments are the
 * children from fFirstArg on, and the equation of a calculated variable sits at child 0. Choices
 * live in a list created on first add and released when emptied. The id record holds the
 * arguments, the body record the choices, and the children record the equation. AsVariable picks
 * out the simple and calculated kinds.
 */
#include "engine/core/DVarNode.h"

#include "engine/core/DArgNode.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DProxyNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"

DVarNode::DVarNode(DKnowledgeBase* aKB, const QString& aName) : DBossNode(aKB, aName)
{
    // A new variable has no value: ERROR_FLAG.
    fValue = ERROR_FLAG;
}

DVarNode::~DVarNode()
{
    DropValue();
}

// The value item goes before the topic's teardown, so that a data link
// clearing its variable there finds nothing left to free.
void DVarNode::BeforeDestruction()
{
    DropValue();
    // The value is dropped before the choices are freed, so a value borrowed from a choice is
    // forgotten before it goes.
    fChoices.reset();
    DBossNode::BeforeDestruction();
}

qint32 DVarNode::ClassID() const
{
    return kvVAR;
}

// Value

void DVarNode::DropValue()
{
    // Only an owned item is freed; a borrowed one is just forgotten.
    if (fOwnsValue)
        delete fValueItem;
    fValueItem = nullptr;
    fOwnsValue = false;
}

void DVarNode::TakeValue(DChoiceItem* aValueItem)
{
    DropValue();
    fValueItem = aValueItem;
    // Every non-null item handed in is owned from then on.
    fOwnsValue = aValueItem != nullptr;
}

void DVarNode::SetValue(const DChoiceItem* aValueItem)
{
    // The copy is made before the old item goes: the caller may hand in the
    // variable's own current item.
    TakeValue(aValueItem ? new DChoiceItem(*aValueItem, nullptr) : nullptr);
    ValueChanged();
}

// Lending the variable its own current item keeps the item as it is held:
// dropping it first would free what is then borrowed.
void DVarNode::SetPersistentValue(DChoiceItem* aValueItem)
{
    // A new item is borrowed after the old one is dropped; the same item leaves both pointer and
    // ownership as they are.
    if (aValueItem != fValueItem) {
        DropValue();
        fValueItem = aValueItem;
    }
    ValueChanged();
}

void DVarNode::PersistentValueChanged()
{
    ValueChanged();
}

void DVarNode::ClearValue()
{
    DropValue();
    // Clearing also sets data quality to 0.
    fDataQuality = 0;
    DBossNode::ClearValue();
}

void DVarNode::Reset()
{
    DBossNode::Reset();
    // After the base reset, the value is the variable's missing value again.
    fValue = ERROR_FLAG;
}

bool DVarNode::HasRawData() const
{
    // A held item counts as raw data on its own.
    return fValueItem != nullptr || DBossNode::HasRawData();
}

// Evaluation: the value comes from the item or the equation and is pushed
// into every argument.

void DVarNode::PushToArgs(double aValue)
{
    for (int i = 0; i < ArgCount(); ++i)
        GetArg(i)->CompareToVar(aValue);
}

void DVarNode::PushToArgs(const DChoiceItem& aValueItem)
{
    for (int i = 0; i < ArgCount(); ++i)
        GetArg(i)->CompareToVar(aValueItem);
}

double DVarNode::Evaluate()
{
    if (!BeginEvaluation())
        return fValue;
    // With neither item nor equation, the result stays ERROR_FLAG with quality 0.
    fValue = ERROR_FLAG;
    if (fValueItem) {
        fValue = fValueItem->AsFloat();
        fDataQuality = fValueItem->DataQuality();
        // The item itself, not its number, is pushed into the arguments.
        PushToArgs(*fValueItem);
        return fValue;
    }
    if (DNode* equation = Equation()) {
        // fEvaluating is set while the equation runs, so a GetIgnore reached through a cycle can
        // note unsteadiness.
        fEvaluating = true;
        fValue = equation->Evaluate();
        fDataQuality = equation->GetDataQuality();
        fEvaluating = false;
    } else {
        fDataQuality = 0;
    }
    // The value is pushed even when it is ERROR_FLAG; ArgsSeeMissingValue in the proxy depends on
    // arguments having seen it.
    PushToArgs(fValue);
    return fValue;
}

// Choices

void DVarNode::AddChoice(DChoiceItem* aChoice)
{
    if (!fChoices)
        fChoices = std::make_unique<DChoiceItemList>(true);
    fChoices->Add(aChoice);
    Changed(KV_ChangeType::changed_docs);
}

void DVarNode::RemoveChoice(DChoiceItem* aChoice)
{
    if (!fChoices)
        return;
    // The value may be borrowed from this very choice.
    if (fValueItem == aChoice && !fOwnsValue)
        fValueItem = nullptr;
    fChoices->Remove(aChoice);
    // An emptied list is released, so an empty list is never held.
    if (fChoices->Count() == 0)
        fChoices.reset();
    Changed(KV_ChangeType::changed_docs);
}

void DVarNode::ClearChoices()
{
    if (!fChoices)
        return;
    if (fValueItem && !fOwnsValue && fChoices->Includes(fValueItem))
        fValueItem = nullptr;
    fChoices.reset();
    Changed(KV_ChangeType::changed_docs);
}

DChoiceItem* DVarNode::GetChoice(int anIndex) const
{
    // With no choices any index throws; otherwise the index goes to the list.
    if (!fChoices)
        throw EArgumentOutOfRangeException();
    return (*fChoices)[anIndex];
}

DChoiceItem* DVarNode::GetChoice(const QString& anIndex) const
{
    if (!fChoices)
        return nullptr;
    for (DChoiceItem* choice : *fChoices) {
        // The first choice whose original text matches is returned.
        if (choice->Choice().Original() == anIndex)
            return choice;
    }
    return nullptr;
}

// Arguments

void DVarNode::AddArg(DArgNode* anArg)
{
    AddChild(anArg);
}

int DVarNode::ArgCount() const
{
    // A calculated variable with an equation and 3 arguments has 4 children and fFirstArg 1, so 3.
    return ChildrenCount() - fFirstArg;
}

DArgNode* DVarNode::GetArg(int anIndex) const
{
    return static_cast<DArgNode*>(GetChild(fFirstArg + anIndex));
}

DArgNode* DVarNode::GetArg(const QString& aName)
{
    for (int i = 0; i < ArgCount(); ++i) {
        if (GetArg(i)->GetName() == aName)
            return GetArg(i);
    }
    // An unknown name that starts with a space creates a new crisp argument with this variable as
    // parent; others give null.
    if (!aName.startsWith(u' '))
        return nullptr;
    return new DCrispArgNode(this, aName);
}

bool DVarNode::ArgRemovable(const DArgNode* anArg) const
{
    // An argument selected by any proxy stays.
    for (int i = 0; i < ProxyCount(); ++i) {
        if (GetProxy(i)->IsArg(anArg))
            return false;
    }
    return true;
}

DArgNode* DVarNode::CloneArg(const DArgNode* anArg)
{
    // An argument of this variable is returned as it is.
    if (IsChild(anArg))
        return const_cast<DArgNode*>(anArg);
    TMemoryStream record;
    anArg->WriteBin(record);
    for (int i = 0; i < ArgCount(); ++i) {
        TMemoryStream own;
        GetArg(i)->WriteBin(own);
        // An argument whose record matches byte for byte is reused instead of cloned.
        if (own.IsEquivalentStream(record))
            return GetArg(i);
    }
    // The record starts with the class id, which picks the kind of argument to create before its
    // body is read.
    record.Rewind();
    const qint32 classID = record.ReadInt();
    auto* clone = static_cast<DArgNode*>(TCreateNode::CreateNode(classID, this));
    clone->ReadBin(record);
    return clone;
}

DNode* DVarNode::Equation() const
{
    return nullptr;
}

// Walks: the equation is walked, the arguments are not.

void DVarNode::WalkAntecedents(DBossNodeList& aList, DWalk& aWalk)
{
    if (!EntersWalk(aWalk))
        return;
    // The variable joins the list, then its equation is walked; the arguments are not.
    aList.Add(this);
    if (DNode* equation = Equation())
        TDeepCall::Run([&] { equation->WalkAntecedents(aList, aWalk); });
}

void DVarNode::WalkAntecedents(DBossNodeList& aList, int anOrder, bool includeIgnored, DWalk& aWalk)
{
    if (!EntersWalk(anOrder, includeIgnored, aWalk))
        return;
    aList.Add(this);
    DNode* equation = Equation();
    // anOrder 1 stops at this variable; each level down passes anOrder - 1.
    if (anOrder != 1 && equation)
        TDeepCall::Run([&] { equation->WalkAntecedents(aList, anOrder - 1, includeIgnored, aWalk); });
}

void DVarNode::WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk)
{
    DNode* equation = Equation();
    // A dirty variable, or one with neither equation nor item, never fired and is skipped.
    if (fDirty != 0 || (!equation && !fValueItem) || !EntersWalk(aWalk))
        return;
    aList.Add(this);
    if (equation)
        TDeepCall::Run([&] { equation->WalkFiredAntecedents(aList, aWalk); });
}

// Records

void DVarNode::WriteIdBin(TStream& aStream) const
{
    DBossNode::WriteIdBin(aStream);
    // ReadIdBin reads and discards this word; the trailing 0 is read back as the version.
    aStream.WriteWord(0);
    aStream.WriteInt(ArgCount());
    for (int i = 0; i < ArgCount(); ++i)
        GetArg(i)->WriteBin(aStream);
    aStream.WriteInt(0);
}

void DVarNode::ReadIdBin(TStream& aStream)
{
    DBossNode::ReadIdBin(aStream);
    aStream.ReadWord();
    const qint32 count = aStream.ReadInt();
    for (qint32 i = 0; i < count; ++i) {
        const qint32 classID = aStream.ReadInt();
        // Every child after the equation is read as an argument.
        if (classID != kvCARG && classID != kvFARG) {
            // Anything but a crisp or fuzzy argument stops the read with its class id and place.
            throw KalvorinStreamReadException(
                QStringLiteral("Class ID \"%1\" is no argument at %2.").arg(classID).arg(WhereText(QStringLiteral("DVarNode.ReadIDBin"))));
        }
        // The argument is created as a child of this variable, then reads its own body.
        TCreateNode::CreateNode(classID, this)->ReadBin(aStream);
    }
    aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DVarNode.ReadIDBin")); });
}

void DVarNode::WriteChildrenBin(TStream& aStream) const
{
    if (DNode* equation = Equation())
        equation->WriteBin(aStream);
    aStream.WriteInt(0);
}

void DVarNode::ReadChildrenBin(TStream& aStream)
{
    if (DNode* equation = Equation()) {
        // The equation already exists, so the class id that precedes its body is read and dropped.
        aStream.ReadInt();
        equation->ReadBin(aStream);
    }
    aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DVarNode.ReadChildrenBin")); });
}

void DVarNode::WriteBin(TStream& aStream) const
{
    DBossNode::WriteBin(aStream);
    aStream.WriteInt(ChoicesCount());
    for (int i = 0; i < ChoicesCount(); ++i)
        GetChoice(i)->WriteBin(aStream);
    aStream.WriteInt(0);
}

void DVarNode::ReadBin(TStream& aStream)
{
    DBossNode::ReadBin(aStream);
    const qint32 count = aStream.ReadInt();
    for (qint32 i = 0; i < count; ++i) {
        // The item is held by a unique_ptr until the list takes it.
        auto choice = std::make_unique<DChoiceItem>(aStream, nullptr);
        if (!fChoices)
            fChoices = std::make_unique<DChoiceItemList>(true);
        fChoices->Add(choice.release());
    }
    for (int i = 0; i < ChoicesCount(); ++i)
        GetChoice(i)->SetOp(KV_ArgumentOperators::EQ);
    aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DVarNode.ReadBin")); });
}

DVarNode* AsVariable(DBossNode* aTopic)
{
    // Null maps to kvBOGUS and so gives null; only simple and calculated variables match.
    const qint32 classID = aTopic ? aTopic->ClassID() : kvBOGUS;
    return classID == kvSVAR || classID == kvCVAR ? static_cast<DVarNode*>(aTopic) : nullptr;
}

const DVarNode* AsVariable(const DBossNode* aTopic)
{
    return AsVariable(const_cast<DBossNode*>(aTopic));
}

// Simple variables

DSimpleVarNode::DSimpleVarNode(DKnowledgeBase* aKB, const QString& aName) : DVarNode(aKB, aName) {}

qint32 DSimpleVarNode::ClassID() const
{
    return kvSVAR;
}

bool DSimpleVarNode::GetIgnore() const
{
    // A required variable is never ignored; otherwise a conditional ignore holds only while no
    // item is held.
    if (Required())
        return false;
    return DBossNode::GetIgnore() || (ConditionalIgnore() && !fValueItem);
}

// A number that is none is no value.
void DSimpleVarNode::ForceValue(double aValue)
{
    ClearValue();
    TakeValue(new DChoiceItem(aValue, QString(), QString(), KV_ArgumentOperators::EQ));
    // The value is then set directly from the new item, not computed by Evaluate.
    MarkClean();
    fValue = fValueItem->AsFloat();
    fForced = true;
    PushToArgs(fValue);
    // The item came after the notice of clearing, and it ends a conditional ignore.
    ForgetKeptStates();
}

void DSimpleVarNode::ForceValue(const QString& s)
{
    ClearValue();
    TakeValue(new DChoiceItem(s, QString(), QString(), false, KV_ArgumentOperators::EQ, false));
    MarkClean();
    fForced = true;
    fValue = fValueItem->AsFloat();
    PushToArgs(*fValueItem);
    ForgetKeptStates();
}

bool DSimpleVarNode::AlwaysNumeric() const
{
    // The first fuzzy argument makes it numeric; a crisp operand not marked numeric and with no
    // number makes it not; otherwise it is numeric only if some proxy compares directly.
    for (int i = 0; i < ArgCount(); ++i) {
        const DArgNode* arg = GetArg(i);
        if (arg->ClassID() == kvFARG)
            return true;
        if (arg->ClassID() != kvCARG)
            continue;
        const auto* crisp = static_cast<const DCrispArgNode*>(arg);
        for (int k = 0; k < crisp->OpCount(); ++k) {
            const DChoiceItem* item = crisp->GetOp(k);
            if (item->Use() != KV_UseFlags::use_numeric && item->AsFloat() == ERROR_FLAG)
                return false;
        }
    }
    for (int i = 0; i < ProxyCount(); ++i) {
        if (GetProxy(i)->CompareDirectly())
            return true;
    }
    return false;
}

double DSimpleVarNode::DataDissatisfaction()
{
    double ignored;
    if (GetIgnore() || Forced(ignored))
        return -1;
    // Not ignored and not forced: 0 with an item whose text is non-empty, else 1.
    return fValueItem && !fValueItem->AsString().isEmpty() ? 0 : 1;
}

// Calculated variables

DCalcedVarNode::DCalcedVarNode(DKnowledgeBase* aKB, const QString& aName) : DVarNode(aKB, aName)
{
    TCreateNode::CreateNode(kvEQUATION, this);
    // The equation is child 0, so arguments start at 1.
    fFirstArg = 1;
}

qint32 DCalcedVarNode::ClassID() const
{
    return kvCVAR;
}

DNode* DCalcedVarNode::Equation() const
{
    return GetChild(0);
}

// Asked while its own equation is being evaluated (a network that leads back
// to it), the variable answers from a value that is about to change.
bool DCalcedVarNode::GetIgnore() const
{
    if (Required())
        return false;
    if (DBossNode::GetIgnore())
        return true;
    if (!ConditionalIgnore())
        return false;
    // Asked during its own evaluation, the variable notes unsteadiness but still evaluates.
    if (fEvaluating)
        NoteUnsteady();
    NoteValueRead();
    // Under a conditional ignore, the variable is ignored when it evaluates to ERROR_FLAG.
    return const_cast<DCalcedVarNode*>(this)->Evaluate() == ERROR_FLAG;
}

bool DCalcedVarNode::Forced(double& aValue) const
{
    aValue = fValueItem ? fValueItem->AsFloat() : ERROR_FLAG;
    // A calculated variable is forced exactly when it holds an item.
    return fValueItem != nullptr;
}

bool DCalcedVarNode::HasData()
{
    return HasRawData() || Evaluate() != ERROR_FLAG;
}

double DCalcedVarNode::DataDissatisfaction()
{
    // Ignored or holding an item gives -1; otherwise the equation's dissatisfaction is used.
    if (GetIgnore() || fValueItem)
        return -1;
    return Equation()->DataDissatisfaction();
}
