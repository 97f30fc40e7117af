/*
 * Implements the proxy: names, hints, the ignore state and the database link are forwarded to the
 * topic, and evaluation either passes the topic's value through or takes the highest value among
 * the selected arguments of a variable topic. SetItsBoss keeps the topic's list of proxies in step
 * with fBoss, so every change of topic goes through it. Ignore and dissatisfaction questions are
 * guarded by TOpenQuestion flags so that a cycle of proxies ends. Walks visit children and then
 * the topic under TDeepCall. Records store the topic by id and the selected arguments by name, and
 * ReadBin resolves both against the knowledge base and the variable.
 */
#include "engine/core/DProxyNode.h"

#include "engine/core/DArgNode.h"
#include "engine/core/DBossNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"

#include <algorithm>

DProxyNode::DProxyNode(DBossNode* aBoss, DNode* aParent) : DNode(aParent)
{
    // fBoss is still null here, so SetItsBoss only registers the proxy with aBoss; nothing is
    // removed from an old topic.
    SetItsBoss(aBoss);
}

DProxyNode::~DProxyNode()
{
    // Unregistering keeps the topic's list of proxies free of a pointer to this destroyed node.
    if (fBoss)
        fBoss->RemoveProxy(this);
}

qint32 DProxyNode::ClassID() const
{
    return kvPROXY;
}

void DProxyNode::SetItsBoss(DBossNode* aBossNode)
{
    // The arguments belong to the old topic: without a topic nothing keeps
    // them alive, so they go even while a knowledge base is read.
    if (!DSession::gReading || !aBossNode)
        ReleaseArgs();
    // A knowledge base that frees its topics cuts its proxies loose first;
    // the networks go with it, so nothing above needs to forget.
    const DKnowledgeBase* knowledgeBase = fBoss ? fBoss->GetItsKnowledgeBase() : nullptr;
    // Hushed is read from the old topic's knowledge base before fBoss is replaced, because the old
    // topic can no longer be reached once it is.
    const bool teardown = knowledgeBase && knowledgeBase->Hushed();
    if (fBoss)
        fBoss->RemoveProxy(this);
    fBoss = aBossNode;
    if (fBoss) {
        fBoss->AddProxy(this);
        // With a topic, GetName asks the topic, so the proxy's own name is dropped.
        fName.reset();
    }
    // Outside reading and teardown, kept states are forgotten; otherwise they are only marked with
    // kIgnoreUnknown.
    if (!DSession::gReading && !teardown)
        ForgetKeptStates();
    else
        fKept = kIgnoreUnknown;
}

// Names and texts come from the topic.

QString DProxyNode::GetName() const
{
    if (fBoss)
        return fBoss->GetName();
    // An orphan with no own name still shows a name: "_orphan_".
    return OwnName().isEmpty() ? QStringLiteral("_orphan_") : OwnName();
}

QString DProxyNode::GetDisplayName() const
{
    if (fBoss)
        return fBoss->GetDisplayName();
    return GetName();
}

void DProxyNode::SetName(const QString& aName)
{
    if (aName.isEmpty())
        fName.reset();
    else
        fName = std::make_unique<QString>(aName);
}

const QString& DProxyNode::OwnName() const
{
    static const QString none;
    // A static empty string lets the method return a reference even when no own name is held.
    return fName ? *fName : none;
}

QString DProxyNode::GetHint() const
{
    return fBoss ? fBoss->GetHint() : QString();
}

bool DProxyNode::HasHint() const
{
    return fBoss && fBoss->HasHint();
}

// An orphan proxy is ignored by every parent; otherwise a proxy is ignored
// exactly when its topic is.
bool DProxyNode::GetIgnore() const
{
    if (!fBoss)
        return true;
    // The first call sets fAskingIgnore; a call that comes back through a cycle finds it set,
    // answers false and notes the unsteadiness. Only the outer call clears the flag.
    const TOpenQuestion question(fAskingIgnore);
    if (!question.Reentered())
        return fBoss->GetIgnore();
    NoteUnsteady();
    return false;
}

// The ignore state always comes from the topic, so setting it here has no effect.
void DProxyNode::SetIgnore(bool) {}

TDbLinkInfo* DProxyNode::NearestDbLink() const
{
    return fBoss ? fBoss->NearestDbLink() : DNode::NearestDbLink();
}

bool DProxyNode::HasBooleanOutput() const
{
    // Only in direct mode does boolean output depend on the topic; argument mode always reports
    // it.
    if (fCompareDirectly)
        return fBoss && fBoss->HasBooleanOutput();
    return true;
}

KV_ShapeTypes DProxyNode::ShapeCode() const
{
    return fCompareDirectly ? KV_ShapeTypes::KV_VALUE_ROUND_RECT : KV_ShapeTypes::KV_COMPARE_RECT;
}

// Settings

bool DProxyNode::GetRequired() const
{
    // Required when either the proxy itself or its topic is required.
    return fRequire || (fBoss && fBoss->Required());
}

void DProxyNode::SetRequired(bool aRequirement)
{
    if (aRequirement == fRequire)
        return;
    fRequire = aRequirement;
    // A change notice is sent only when the flag actually changes.
    Changed(KV_ChangeType::changed_struct);
}

void DProxyNode::SetCompareDirectly(bool aCompareMode)
{
    if (aCompareMode == fCompareDirectly)
        return;
    fCompareDirectly = aCompareMode;
    Changed(KV_ChangeType::changed_struct);
}

void DProxyNode::SetZeroIfBogusBoss(bool value)
{
    if (value == fZeroIfBogusBoss)
        return;
    fZeroIfBogusBoss = value;
    Changed(KV_ChangeType::changed_struct);
}

// Selected arguments

// Without selected arguments the list counts as absent: no place raises.
DArgNode* DProxyNode::GetArg(int anIndex) const
{
    return fArgs.Count() > 0 ? fArgs[anIndex] : nullptr;
}

bool DProxyNode::IsArg(const DArgNode* anArg) const
{
    return fArgs.Includes(anArg);
}

void DProxyNode::AddArg(DArgNode* anArg)
{
    // A repeated argument is neither added nor reported, so each argument is held once.
    if (fArgs.Includes(anArg))
        return;
    fArgs.Add(anArg);
    Changed(KV_ChangeType::changed_struct);
}

void DProxyNode::RemoveArg(DArgNode* anArg)
{
    // With no arguments there is nothing to remove, and no change notice is sent.
    if (fArgs.Count() == 0)
        return;
    fArgs.Remove(anArg);
    // Once the last argument is gone the list is cleared, leaving it in the same state as one
    // never filled.
    ReleaseEmptyArgs();
    Changed(KV_ChangeType::changed_struct);
}

void DProxyNode::RemoveArg(int anIndex)
{
    if (fArgs.Count() == 0)
        return;
    fArgs.Delete(anIndex);
    ReleaseEmptyArgs();
    Changed(KV_ChangeType::changed_struct);
}

void DProxyNode::ReleaseEmptyArgs()
{
    if (fArgs.Count() == 0)
        fArgs.Clear();
}

void DProxyNode::ReleaseArgs()
{
    fArgs.Clear();
}

int DProxyNode::GetBestArg(double& argValue)
{
    argValue = 0;
    // No arguments or no topic gives -1, with argValue left at 0.
    if (ArgCount() == 0 || !fBoss)
        return -1;
    // The topic is evaluated first; a variable pushes its value into its arguments then, so they
    // are read against the current value.
    fBoss->Evaluate();
    int best = 0;
    for (int i = 0; i < ArgCount(); ++i) {
        const double value = SelectedArgValue(i);
        // The first argument seeds the result even if its value is low; later ones win only when
        // strictly greater. Values 0.2, 0.7, 0.7 give index 1 with argValue 0.7.
        if (i == 0 || value > argValue) {
            best = i;
            argValue = value;
        }
    }
    return best;
}

int DProxyNode::GetBestArg()
{
    // A dirty proxy answers -1 without evaluating anything.
    if (Dirty())
        return -1;
    double ignored;
    return GetBestArg(ignored);
}

// Evaluation

double DProxyNode::BossValue() const
{
    return fBoss ? fBoss->Evaluate() : ERROR_FLAG;
}

double DProxyNode::BossDataQuality() const
{
    return fBoss ? fBoss->GetDataQuality() : 0;
}

bool DProxyNode::ArgsSeeMissingValue() const
{
    const auto* variable = AsVariable(fBoss);
    return variable && !variable->GetValue() && variable->Value() == ERROR_FLAG;
}

double DProxyNode::SelectedArgValue(int anIndex) const
{
    DArgNode* arg = GetArg(anIndex);
    // Unless a missing value is to be read as zero, the argument's current result is used.
    if (!fZeroIfBogusBoss || !ArgsSeeMissingValue())
        return arg->Evaluate();
    // The argument is shared with every other proxy of the variable: it is
    // asked about 0 and then given back the missing value it was computed
    // against.
    arg->CompareToVar(0.0);
    const double value = arg->Evaluate();
    arg->CompareToVar(ERROR_FLAG);
    return value;
}

// Goal and group holders; the other kinds evaluate on their own. An orphan
// has no value, which a proxy that treats a missing topic as zero reads as 0.
double DProxyNode::Evaluate()
{
    // When evaluation is not begun, the cached value is returned.
    if (!BeginEvaluation())
        return fValue;
    if (fCompareDirectly) {
        fValue = BossValue();
        // Reading a missing topic as zero applies here only in direct mode; argument mode handles
        // it per argument.
        if (fZeroIfBogusBoss && fValue == ERROR_FLAG)
            fValue = 0;
        fDataQuality = BossDataQuality();
        return fValue;
    }
    // Argument mode starts from value 0 and quality 1, which is the result when there are no
    // arguments.
    fValue = 0;
    fDataQuality = 1;
    // The topic's value is discarded; the call is made so that the topic pushes its value into the
    // arguments before they are read.
    BossValue();
    if (ArgCount() == 0)
        return fValue;
    // An argument replaces the best only when strictly greater, and the quality comes from that
    // argument. Values 0.3 (quality 0.5) and 0.8 (quality 1) give value 0.8 and quality 1; on a
    // tie the earlier argument's quality stays.
    double best = -ERROR_FLAG;
    for (int i = 0; i < ArgCount(); ++i) {
        const double value = SelectedArgValue(i);
        if (value > best) {
            best = value;
            fDataQuality = GetArg(i)->GetDataQuality();
        }
    }
    fValue = best;
    return fValue;
}

double DProxyNode::Influencability()
{
    // An ignored proxy cannot be influenced at all.
    return GetIgnore() ? 0 : 1;
}

double DProxyNode::DataDissatisfaction()
{
    if (GetIgnore())
        return -1;
    // The same reentry guard as in GetIgnore: a question that returns through a cycle answers -1.
    const TOpenQuestion question(fAskingDissatisfaction);
    if (!question.Reentered())
        return TopicAndChildrenDissatisfaction();
    NoteUnsteady();
    return -1;
}

double DProxyNode::TopicAndChildrenDissatisfaction()
{
    // An orphan starts from -1. Below 1 the result is raised to the children's value by max: topic
    // 0.4 and children 0.6 give 0.6; topic 1 is returned without asking the children.
    double d = fBoss ? fBoss->DataDissatisfaction() : -1;
    if (d < 1)
        d = std::max(d, DNode::DataDissatisfaction());
    return d;
}

// Walks

void DProxyNode::WalkAntecedents(DBossNodeList& aList, DWalk& aWalk)
{
    // FirstVisit keeps a node from being walked twice in a network with cycles.
    if (!FirstVisit(aWalk))
        return;
    WalkChildren([&](DNode* child) { child->WalkAntecedents(aList, aWalk); });
    if (fBoss)
        TDeepCall::Run([&] { fBoss->WalkAntecedents(aList, aWalk); });
}

void DProxyNode::WalkAntecedents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk)
{
    // Ignored proxies end the walk unless ignored nodes are included.
    if ((!IncludeIngored && GetIgnore()) || !FirstVisit(aWalk, anOrder))
        return;
    WalkChildren([&](DNode* child) { child->WalkAntecedents(aList, anOrder, IncludeIngored, aWalk); });
    if (fBoss)
        TDeepCall::Run([&] { fBoss->WalkAntecedents(aList, anOrder, IncludeIngored, aWalk); });
}

void DProxyNode::WalkDependents(DBossNodeList& aList, DWalk& aWalk)
{
    if (!FirstVisit(aWalk))
        return;
    // Dependents lie above: the topic's dependents and the parent's are both walked.
    TDeepCall::Run([&] {
        if (fBoss)
            fBoss->WalkDependents(aList, aWalk);
        if (fParent)
            fParent->WalkDependents(aList, aWalk);
    });
}

void DProxyNode::WalkDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk)
{
    if ((!IncludeIngored && GetIgnore()) || !FirstVisit(aWalk, anOrder))
        return;
    TDeepCall::Run([&] {
        if (fBoss)
            fBoss->WalkDependents(aList, anOrder, IncludeIngored, aWalk);
        if (fParent)
            fParent->WalkDependents(aList, anOrder, IncludeIngored, aWalk);
    });
}

void DProxyNode::WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk)
{
    // A dirty proxy is skipped, and the topic is walked only in direct mode or when the argument
    // value is nonzero.
    if (fDirty != 0 || !FirstVisit(aWalk))
        return;
    WalkChildren([&](DNode* child) { child->WalkFiredAntecedents(aList, aWalk); });
    if (fBoss && (fCompareDirectly || fValue != 0))
        TDeepCall::Run([&] { fBoss->WalkFiredAntecedents(aList, aWalk); });
}

// Records

void DProxyNode::WriteBin(TStream& aStream) const
{
    // Layout: own name, compare mode, required flag, topic id (0 for an orphan), version 1, zero
    // flag, then argument count and names.
    DNode::WriteBin(aStream);
    aStream.WriteString(OwnName());
    aStream.WriteBool(fCompareDirectly);
    aStream.WriteBool(fRequire);
    aStream.WriteInt(fBoss ? fBoss->GetID() : 0);
    // ReadBin reads the zero flag only for version 1 or above.
    aStream.WriteInt(1);
    aStream.WriteBool(fZeroIfBogusBoss);
    aStream.WriteInt(ArgCount());
    for (int i = 0; i < ArgCount(); ++i)
        aStream.WriteString(GetArg(i)->GetName());
}

void DProxyNode::ReadBin(TStream& aStream)
{
    DNode::ReadBin(aStream);
    // The qualified call uses this class's SetName rather than any override.
    DProxyNode::SetName(aStream.ReadString());
    fCompareDirectly = aStream.ReadBool();
    fRequire = aStream.ReadBool();
    const qint32 bossID = aStream.ReadInt();
    const qint32 version = aStream.ReadVersion(1, QStringLiteral("DProxyNode.ReadBin"));
    if (version >= 1)
        fZeroIfBogusBoss = aStream.ReadBool();
    // Every topic's id record is read before any body, so a stored id that
    // resolves to nothing names no topic at all: the proxy is an orphan.
    DKnowledgeBase* knowledgeBase = bossID != 0 ? GetItsKnowledgeBase() : nullptr;
    DBossNode* boss = knowledgeBase ? knowledgeBase->GetNodeFromID(bossID) : nullptr;
    // SetItsBoss is skipped only when the proxy stays an orphan; a resolved topic is attached, and
    // a proxy whose stored topic is gone is cut loose.
    if (boss || fBoss)
        SetItsBoss(boss);
    const qint32 count = aStream.ReadInt();
    // Names are looked up on the variable topic; for other topics, and for names that do not
    // resolve, they are read and dropped so the stream stays in step.
    auto* variable = AsVariable(fBoss);
    for (qint32 i = 0; i < count; ++i) {
        const QString argName = aStream.ReadString();
        if (DArgNode* arg = variable ? variable->GetArg(argName) : nullptr)
            AddArg(arg);
    }
}
