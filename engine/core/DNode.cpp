/*
 * Implements the base network node: linking parents and children, the kept ignore and steady-below
 * answers, the start of lazy evaluation, weighted means of the children's data dissatisfaction,
 * the collecting walks, colour choice and the binary record. Kept answers live in bits of fKept;
 * FormIgnore and FormSteadyBelow store them only when no unsteady state was met and no stream is
 * being read, and ForgetKeptStates is called whenever the children are disposed or released. Every
 * walk takes a fresh id, so the one stamp fWalkMark per node marks it visited without being
 * cleared between walks. Reading recurses through ReadChildrenBin, and a counter for the whole
 * file bounds how deep it may go.
 */
#include "engine/core/DNode.h"

#include "engine/core/DBossNode.h"
#include "engine/uKVEng_Colors.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_DbLink.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"

#include <climits>
#include <cmath>

namespace {

// Node records nest one level per network level; a stream nesting deeper
// than any real network is refused before the stack can run out.
constexpr int kMaxNodeNesting = 1000;
// The number of ReadChildrenBin calls open right now, shared by every node being read.
int gNodeNesting = 0;

class TNestingGuard {
public:
    TNestingGuard()
    {
        // The count is raised before the test, so on refusal it is lowered here: when a
        // constructor throws, its destructor does not run.
        if (++gNodeNesting > kMaxNodeNesting) {
            --gNodeNesting;
            throw KalvorinStreamReadException(
                QStringLiteral("Node records nested deeper than %1 levels at \"DNode.ReadChildrenBin\".")
                    .arg(kMaxNodeNesting));
        }
    }
    ~TNestingGuard() { --gNodeNesting; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;
};

}  // namespace

// A fresh id for each walk, so marks left by earlier walks never match this one.
DWalk::DWalk() : fId(DSession::NextWalk()) {}

// Delegates so that a walk seeded from a list also gets its own fresh id.
DWalk::DWalk(const DBossNodeList& aList) : DWalk()
{
    for (const DBossNode* topic : aList)
        fListed.insert(topic);
}

DNode::DNode(DNode* aParent)
{
    fDirty = DSession::gLastDirt;
    // Bond enters the node in the parent's children and records the parent; with a null parent the
    // node starts unlinked.
    if (aParent)
        aParent->Bond(this);
}

DNode::~DNode()
{
    DSession::TrackDeletion(this);
    FreeChildren();
}

DKnowledgeBase* DNode::GetItsKnowledgeBase() const
{
    // The knowledge base is found through the nearest topic above; a node under no topic has none.
    const DBossNode* topic = FindFirstDependent();
    return topic ? topic->GetItsKnowledgeBase() : nullptr;
}

qint32 DNode::ClassID() const { return kvNODE; }
QString DNode::GetName() const { return TKV_ClassName::ClassName(ClassID()); }
QString DNode::GetDisplayName() const { return GetName(); }

// The answer rests on the whole subtree, so it is kept until a notice from
// below passes: every change it may rest on sends one, or forgets along the
// same paths.
bool DNode::GetIgnore() const
{
    if ((fKept & kIgnoreAnswer) != kIgnoreUnknown) {
        // The kept answer rested on values, so an outer FormIgnore that reads it must be forgotten
        // by value notices too.
        if (fKept & kIgnoreOnValues)
            NoteValueRead();
        return (fKept & kIgnoreAnswer) == kIgnoreTrue;
    }
    // A node without children is never ignored for them.
    if (!fChildren)
        return false;
    return TDeepCall::Run([this] { return FormIgnore(); });
}

// While a stream is read no notice passes, so nothing is kept then.
bool DNode::FormIgnore() const
{
    // FormIgnore nests through the children's GetIgnore, so the outer flags are saved and cleared:
    // only what this subtree meets decides whether this answer is kept.
    const bool outerUnsteady = gUnsteady;
    const bool outerValues = gOnValues;
    gUnsteady = false;
    gOnValues = false;
    // Ignored only when there are children and all of them are ignored; the first child that is
    // not ignored ends the loop with false.
    bool ignored = fChildren != nullptr;
    if (fChildren) {
        for (const DNode* child : *fChildren) {
            if (!child->GetIgnore()) {
                ignored = false;
                break;
            }
        }
    }
    if (!gUnsteady && !DSession::gReading) {
        // The kSteadyBelow bit is kept as it is; only the answer bits and the value flag are
        // replaced.
        fKept = (fKept & kSteadyBelow) | (ignored ? kIgnoreTrue : kIgnoreFalse) | (gOnValues ? kIgnoreOnValues : 0);
        DSession::SplitUpdate();
    }
    // The flags are merged back, so an outer answer being formed also counts what was met here.
    gUnsteady = gUnsteady || outerUnsteady;
    gOnValues = gOnValues || outerValues;
    return ignored;
}

// The base kind has no ignore flag of its own, so setting one changes nothing.
void DNode::SetIgnore(bool) {}

bool DNode::SteadyBelow()
{
    const DWalk walk;
    return FormSteadyBelow(walk.Id());
}

// A node met again before its own answer is formed lies on a way that leads
// back. While a stream is read no notice passes, so nothing is kept then.
bool DNode::FormSteadyBelow(quint64 aWalk)
{
    // Only a true answer is ever kept; false is formed anew on each call.
    if (fKept & kSteadyBelow)
        return true;
    // A node met a second time in the same walk answers false, as does one whose answer rests on
    // last values.
    if (fWalkMark == aWalk || ReadsLastValues())
        return false;
    fWalkMark = aWalk;
    const bool steady = TDeepCall::Run([&] {
        for (int i = 0; i < ChildrenCount(); ++i) {
            if (!GetChild(i)->FormSteadyBelow(aWalk))
                return false;
        }
        // The topic a proxy shows is part of what lies below it.
        DBossNode* topic = ShownTopic();
        return !topic || topic->FormSteadyBelow(aWalk);
    });
    if (steady && !DSession::gReading)
        fKept |= kSteadyBelow;
    return steady;
}

// Most kinds leave children out: ignored ones, those after a short cut.
bool DNode::MayPassOver(const DBossNode*) const
{
    return true;
}

TDbLinkInfo* DNode::NearestDbLink() const
{
    const DBossNode* topic = FindFirstDependent();
    return topic ? topic->NearestDbLink() : nullptr;
}

QString DNode::GetHint() const { return QString(); }
bool DNode::HasHint() const { return false; }
double DNode::Weight() const { return fWeight; }
bool DNode::HasBooleanOutput() const { return true; }
double DNode::Evaluate() { return 0; }
bool DNode::IsTopNode() const { return false; }
bool DNode::WantsBooleanChildren() const { return true; }
KV_ShapeTypes DNode::ShapeCode() const { return KV_ShapeTypes::KV_DEFAULT_SHAPE; }
int DNode::ChildLimit() const { return 0; }
int DNode::ChildMinimum() const { return 0; }
double DNode::Influencability() { return 1; }

bool DNode::BeginEvaluation()
{
    // A stamp of 0 means the cache stands.
    if (fDirty == 0)
        return false;
    if (TDeepCall::StackIsLow()) {
        TDeepCall::Run([this] { Evaluate(); });
        return false;
    }
    MarkClean();
    return true;
}

void DNode::Reset()
{
    // Clears the value and the choice, then sends the value notice.
    fValue = 0;
    fChosenChild = nullptr;
    ValueChanged();
}

void DNode::ResetAll()
{
    Reset();
    // No walk mark is used here, so a child shared by several parents is reset once per path to
    // it.
    TDeepCall::Run([this] {
        for (int i = 0; i < ChildrenCount(); ++i)
            GetChild(i)->ResetAll();
    });
}

void DNode::ForceValue(double aValue)
{
    aValue = Finite(aValue);
    // An equal value sends no notice and leaves the stamp as it is.
    if (aValue == fValue)
        return;
    fValue = aValue;
    ValueChanged();
    // A forced value counts as evaluated, so the next read keeps it instead of recomputing.
    MarkClean();
}

void DNode::ForceValue(const QString& s)
{
    double value;
    // A string that does not parse leaves the value unchanged.
    if (TZorvMathUtils::ZorvVal(s, value))
        ForceValue(value);
}

// Structure

void DNode::Bond(DNode* aChild)
{
    AddChild(aChild);
    aChild->AddParent(this);
}

void DNode::UnBond(DNode* aParent)
{
    // A null parent is ignored.
    if (!aParent)
        return;
    RemoveParent(aParent);
    aParent->RemoveChild(this);
}

void DNode::MakeChildren()
{
    if (!fChildren)
        fChildren = std::make_unique<DChildList>();
}

void DNode::AddChild(DNode* aChild)
{
    MakeChildren();
    // A child already present is not added twice and sends no notice.
    if (fChildren->Includes(aChild))
        return;
    fChildren->Add(aChild);
    Changed(KV_ChangeType::changed_struct);
}

void DNode::RemoveChild(DNode* aChild)
{
    if (!fChildren)
        return;
    fChildren->Remove(aChild);
    // The choice is dropped with the child, so it never names a node that is no longer a child.
    if (fChosenChild == aChild)
        fChosenChild = nullptr;
    // An empty list is dropped, so a null fChildren always means no children, which GetIgnore and
    // SubWeight rely on.
    if (fChildren->Count() == 0)
        fChildren.reset();
    Changed(KV_ChangeType::changed_struct);
}

bool DNode::IsChild(const DNode* aChild) const
{
    return fChildren && fChildren->Includes(aChild);
}

int DNode::ChildIndex(const DNode* aChild) const
{
    return fChildren ? fChildren->IndexOf(aChild) : -1;
}

void DNode::DisposeChildren()
{
    if (!fChildren)
        return;
    FreeChildren();
    ForgetKeptStates();
}

void DNode::FreeChildren()
{
    // The list is moved out first, so while children are freed this node already shows no
    // children.
    std::unique_ptr<DChildList> children = std::move(fChildren);
    if (!children)
        return;
    TDeepCall::Run([&] {
        for (DNode* child : *children) {
            // Topics belong to their knowledge base and are only unlinked; every other child is
            // freed.
            if (child->IsTopic())
                child->RemoveParent(this);
            else
                child->Free();
        }
    });
}

void DNode::ReleaseChildren()
{
    if (!fChildren)
        return;
    // The children are not freed here; they stay alive for whoever holds them.
    fChildren.reset();
    ForgetKeptStates();
}

void DNode::SetWeight(double aWeight)
{
    // An equal weight sends no notice.
    if (aWeight == fWeight)
        return;
    fWeight = aWeight;
    Changed(KV_ChangeType::changed_struct);
}

double DNode::SubWeight() const
{
    // No children, or weights summing to 0, give 1. Example: children of weight 2 and 3, the
    // second ignored, give 2, so the first child's topology is 2 / 2 = 1.
    if (!fChildren)
        return 1;
    double sum = 0;
    for (const DNode* child : *fChildren) {
        if (!child->GetIgnore())
            sum += child->Weight();
    }
    return sum == 0 ? 1 : sum;
}

double DNode::Topology(const DNode* aParent) const
{
    return TopologyUnder(aParent->SubWeight());
}

double DNode::Topology() const
{
    // A node without a parent has topology 0.
    return fParent ? Topology(fParent) : 0;
}

double DNode::GetImpact(const DNode* aNode)
{
    // A dirty node or a root has no impact.
    if (fDirty != 0 || !fParent)
        return 0;
    const double influencability = Influencability();
    if (influencability <= 0)
        return 0;
    // The parent's impact, scaled by this node's influencability and its share of the parent's
    // weight, so the factors multiply along the way up.
    return TDeepCall::Run([&] { return fParent->GetImpact(aNode); }) * influencability * Topology();
}

double DNode::DataDissatisfaction()
{
    return TDeepCall::Run([this] { return ChildrenDissatisfaction(); });
}

double DNode::ChosenChildDissatisfaction()
{
    // -1 means no answer; ChildrenDissatisfaction skips such children.
    if (GetIgnore())
        return -1;
    // While dirty the choice may still change, so no kept ignore state may rest on it.
    if (fDirty != 0)
        NoteUnsteady();
    if (fChosenChild)
        return TDeepCall::Run([this] { return fChosenChild->DataDissatisfaction(); });
    // The qualified call skips any override, so a kind that overrides DataDissatisfaction with
    // this method does not call back into itself.
    return DNode::DataDissatisfaction();
}

double DNode::ChildrenDissatisfaction()
{
    double sum = 0;
    double total = 0;
    if (fChildren && !GetIgnore()) {
        for (DNode* child : *fChildren) {
            if (child->GetIgnore())
                continue;
            const double d = child->DataDissatisfaction();
            // Children without an answer and children of weight 0 do not enter the mean.
            if (d < 0)
                continue;
            const double w = child->Weight();
            if (w == 0)
                continue;
            sum += d * w;
            total += w;
        }
    }
    if (total == 0)
        return -1;
    const double r = sum / total;
    // Example: dissatisfaction 1 at weight 1 and 0.2 at weight 3 give (1 + 0.6) / 4 = 0.4; a mean
    // above 0.999 is rounded to 1.
    return r > 0.999 ? 1 : r;
}

// Walks

bool DNode::FirstVisit(const DWalk& aWalk)
{
    if (fWalkMark == aWalk.Id())
        return false;
    fWalkMark = aWalk.Id();
    return true;
}

bool DNode::FirstVisit(const DWalk& aWalk, int anOrder)
{
    // An order of 0 or less means no limit.
    const int reach = anOrder <= 0 ? INT_MAX : anOrder;
    // A node is passed again only with a wider order: after order 2, order 3 passes it, but a
    // later order 2 does not.
    if (fWalkMark == aWalk.Id() && reach <= fVisitOrder)
        return false;
    fWalkMark = aWalk.Id();
    fVisitOrder = reach;
    return true;
}

void DNode::CollectAntecedents(DBossNodeList& aList)
{
    // The walk is seeded from the list, so topics already in it count as collected.
    DWalk walk(aList);
    WalkAntecedents(aList, walk);
}

void DNode::CollectAntecedents(DBossNodeList& aList, int anOrder, bool IncludeIngored)
{
    DWalk walk(aList);
    WalkAntecedents(aList, anOrder, IncludeIngored, walk);
}

void DNode::CollectDependents(DBossNodeList& aList)
{
    DWalk walk(aList);
    WalkDependents(aList, walk);
}

void DNode::CollectDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored)
{
    DWalk walk(aList);
    WalkDependents(aList, anOrder, IncludeIngored, walk);
}

void DNode::CollectFiredAntecedents(DBossNodeList& aList)
{
    DWalk walk(aList);
    WalkFiredAntecedents(aList, walk);
}

DNode* DNode::FindAntecedent(const QString& s)
{
    DWalk walk;
    return WalkFindAntecedent(s, walk);
}

void DNode::WalkAntecedents(DBossNodeList& aList, DWalk& aWalk)
{
    if (FirstVisit(aWalk))
        WalkChildren([&](DNode* child) { child->WalkAntecedents(aList, aWalk); });
}

void DNode::WalkAntecedents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk)
{
    if (FirstVisit(aWalk, anOrder))
        WalkChildren([&](DNode* child) { child->WalkAntecedents(aList, anOrder, IncludeIngored, aWalk); });
}

void DNode::WalkDependents(DBossNodeList& aList, DWalk& aWalk)
{
    // Dependents are reached up the parent link; a root ends the walk.
    if (fParent && FirstVisit(aWalk))
        TDeepCall::Run([&] { fParent->WalkDependents(aList, aWalk); });
}

void DNode::WalkDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk)
{
    if (fParent && FirstVisit(aWalk, anOrder))
        TDeepCall::Run([&] { fParent->WalkDependents(aList, anOrder, IncludeIngored, aWalk); });
}

void DNode::WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk)
{
    // Only clean nodes are passed; a dirty node ends its branch.
    if (fDirty == 0 && FirstVisit(aWalk))
        WalkChildren([&](DNode* child) { child->WalkFiredAntecedents(aList, aWalk); });
}

DNode* DNode::WalkFindAntecedent(const QString& s, DWalk& aWalk)
{
    if (!FirstVisit(aWalk))
        return nullptr;
    // The name is tested before the children, so the first match in depth-first child order is
    // returned.
    if (GetName() == s)
        return this;
    return TDeepCall::Run([&]() -> DNode* {
        for (int i = 0; i < ChildrenCount(); ++i) {
            if (DNode* found = GetChild(i)->WalkFindAntecedent(s, aWalk))
                return found;
        }
        return nullptr;
    });
}

// A loop, not a call per level: networks inside a topic may be deep too.
DBossNode* DNode::FindFirstDependent() const
{
    for (const DNode* node = fParent; node; node = node->fParent) {
        // The nearest topic above answers for this node, through its own override.
        if (node->IsTopic())
            return node->FindFirstDependent();
    }
    return nullptr;
}

void DNode::CollectDocNames(QStringList& aList) const
{
    // Own names first, then the children's; a shared child adds its names once per path to it.
    DDocuObject::CollectDocNames(aList);
    TDeepCall::Run([&] {
        for (int i = 0; i < ChildrenCount(); ++i)
            GetChild(i)->CollectDocNames(aList);
    });
}

// Colours

quint32 DNode::Color()
{
    return Color(fValue, DataDissatisfaction());
}

quint32 DNode::Color(double x, double dd)
{
    const bool truthValue = HasBooleanOutput();
    switch (DSession::gBooleanColorScheme) {
    case KvColors::kvcs_Legacy:
        return truthValue ? KvColors::Legacy(x) : KvColors::NonBoolean(x);
    case KvColors::kvcs_StopLightClasses:
        return truthValue ? KvColors::StopLightClasses(x, dd) : KvColors::NonBoolean(x);
    case KvColors::kvcs_StopLightRamp:
        return truthValue ? KvColors::StopLightRamp(x, dd) : KvColors::NonBoolean(x);
    case KvColors::kvcs_FromLegend:
    case KvColors::kvcs_FromLegendWDD: {
        // kvcs_FromLegend draws without fading; kvcs_FromLegendWDD fades by the data
        // dissatisfaction.
        const double fade = DSession::gBooleanColorScheme == KvColors::kvcs_FromLegend ? 0 : dd;
        const TDbLinkInfo* link = NearestDbLink();
        // A non-boolean node uses the link's legend even when it has no colours; a boolean node
        // needs colours there, else it falls back to the session's class colours, else to black
        // and white.
        if (link && (!truthValue || !link->colors.empty()))
            return KvColors::Legend(x, fade, link->colors, link->breaks);
        if (truthValue && !DSession::gClassColors.empty())
            return KvColors::Legend(x, fade, DSession::gClassColors, DSession::gClassBreaks);
        return KvColors::BW();
    }
    default:
        return KvColors::BW();
    }
}

// Records

void DNode::ReadBin(TStream& aStream)
{
    DDocuObject::ReadBin(aStream);
    // The weight is read before the version, matching the order WriteBin writes them in.
    fWeight = aStream.ReadDouble();
    // Weights enter every mean and share; one that is no number would
    // spread through all of them.
    if (!std::isfinite(fWeight))
        throw KalvorinStreamReadException(QStringLiteral("The weight is no number at \"DNode.ReadBin\"."));
    aStream.ReadVersion(0, QStringLiteral("DNode.ReadBin"));
    ReadChildrenBin(aStream);
}

void DNode::WriteBin(TStream& aStream) const
{
    // The class id comes first, and ReadBin does not read it: ReadChildrenBin reads it to pick the
    // kind before the record is read.
    aStream.WriteInt(ClassID());
    DDocuObject::WriteBin(aStream);
    aStream.WriteDouble(fWeight);
    // The version, read back by ReadVersion in ReadBin.
    aStream.WriteInt(0);
    WriteChildrenBin(aStream);
}

void DNode::ReadChildrenBin(TStream& aStream)
{
    // One guard per call; each child's ReadBin comes back here for its own children, raising the
    // count one level.
    TNestingGuard guard;
    const qint32 count = aStream.ReadInt();
    // A count of 0 or less makes no list and reads no children.
    if (count > 0)
        MakeChildren();
    for (qint32 i = 0; i < count; ++i) {
        const qint32 classID = aStream.ReadInt();
        // CreateNode is given this node as parent, so each child is bonded before its record is
        // read.
        TCreateNode::CreateNode(classID, this)->ReadBin(aStream);
    }
    aStream.ReadVersion(0, QStringLiteral("DNode.ReadChildrenBin"));
}

void DNode::WriteChildrenBin(TStream& aStream) const
{
    // The count first, then each record, then a version 0 that ReadChildrenBin reads back.
    aStream.WriteInt(ChildrenCount());
    TDeepCall::Run([&] {
        for (int i = 0; i < ChildrenCount(); ++i)
            GetChild(i)->WriteBin(aStream);
    });
    aStream.WriteInt(0);
}
