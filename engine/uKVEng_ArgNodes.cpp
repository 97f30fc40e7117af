/*
 * Crisp and fuzzy arguments turn a variable's value into a truth value in fValue. A crisp argument
 * holds operator/value items, names itself from them, and yields +1 when all hold, -1 at the first
 * that fails, and 0 with no items or no value. A fuzzy argument keeps its points as texts.
 * PreparePoints resolves those texts into numeric x/y arrays sorted by x, using the knowledge
 * base's constants once any text names one, and CompareToVar interpolates between the points. Both
 * kinds close their stream records with zero markers that reading checks.
 */
#include "engine/uKVEng_ArgNodes.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DConstantList.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"

#include <array>

namespace {

struct TCrispArgOps {
    const char16_t* opStr;
    const char16_t* opParseStr;
};

// A condition's operator is its index in this table. Each parse text ends in a blank, so "< "
// cannot match "<= 5", and the "<>" operator is parsed from "!= ".
constexpr std::array<TCrispArgOps, 12> kOps = {{
    {u"<", u"< "},
    {u"<=", u"<= "},
    {u"=", u"= "},
    {u">=", u">= "},
    {u">", u"> "},
    {u"<>", u"!= "},
    {u"is in", u"is in "},
    {u"contains", u"contains "},
    {u"is like", u"is like "},
    {u"sounds like", u"sounds like "},
    {u"regex", u"regex "},
    {u"null", u"null "},
}};

// Raised when a marker read back from the stream differs from the one written there.
KalvorinStreamReadException outOfSync(const QString& aName, const QString& aPlace)
{
    return KalvorinStreamReadException(QStringLiteral("%1 is out of sync at %2.").arg(aName, aPlace));
}

}  // namespace

// Crisp arguments

DCrispArgNode::DCrispArgNode(DNode* aParent) : DArgNode(aParent), fArgItems(true) {}

DCrispArgNode::DCrispArgNode(DNode* aParent, const QString& aName) : DCrispArgNode(aParent, ParseLegacyName(aName))
{
}

DCrispArgNode::DCrispArgNode(DNode* aParent, const std::array<TLegacyCondition, 2>& aConditions)
    : DCrispArgNode(aParent)
{
    // Each condition becomes one item holding its value text and operator, added in order.
    for (const TLegacyCondition& condition : aConditions)
        AddOp(new DChoiceItem(condition.value, QString(), QString(), false, condition.op, false));
}

// The name is parsed before any node is made, so a name that does not parse
// leaves nothing bonded to the variable.
std::array<DCrispArgNode::TLegacyCondition, 2> DCrispArgNode::ParseLegacyName(const QString& aName)
{
    QString first = aName.trimmed();
    QString second;
    // Only a separator after the first character splits the name; without one, the second half
    // stays empty and the parse below raises. For "> 2 AND < 5" the halves are "> 2" and "< 5".
    const qsizetype separator = aName.indexOf(QStringLiteral(" AND "));
    if (separator > 0) {
        second = aName.mid(separator + 5).trimmed();
        first = aName.left(separator).trimmed();
    }
    std::array<TLegacyCondition, 2> conditions;
    const QString halves[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        conditions[i] = {KV_ArgumentOperators::_NULL_, QString()};
        // The first entry whose parse text starts the half wins, and the rest of the half is the
        // value: "> 2" gives operator 4 and value "2".
        for (std::size_t op = 0; op < kOps.size(); ++op) {
            const QString parse = QString::fromUtf16(kOps[op].opParseStr);
            if (!halves[i].isEmpty() && halves[i].startsWith(parse)) {
                conditions[i] = {static_cast<KV_ArgumentOperators>(op), halves[i].mid(parse.size())};
                break;
            }
        }
        // A half that matches no operator, or has nothing after its operator, raises here.
        if (conditions[i].value.isEmpty())
            throw KalvorinLegacyParseException(QStringLiteral("Failed to parse \"%1\".").arg(halves[i]));
    }
    return conditions;
}

DCrispArgNode::~DCrispArgNode() = default;

qint32 DCrispArgNode::ClassID() const
{
    return kvCARG;
}

QString DCrispArgNode::opStr(KV_ArgumentOperators anOp)
{
    // Any operator value is wrapped into the twelve entries by remainder, so the lookup never
    // reads past the table.
    return QString::fromUtf16(kOps[static_cast<std::size_t>(anOp) % kOps.size()].opStr);
}

QString DCrispArgNode::opParseStr(KV_ArgumentOperators anOp)
{
    return QString::fromUtf16(kOps[static_cast<std::size_t>(anOp) % kOps.size()].opParseStr);
}

void DCrispArgNode::AddOp(DChoiceItem* anOp)
{
    fArgItems.Add(anOp);
    MakeName();
    Changed(KV_ChangeType::changed_struct);
}

void DCrispArgNode::Clear()
{
    fArgItems.Clear();
    MakeName();
    Changed(KV_ChangeType::changed_struct);
}

void DCrispArgNode::MakeName()
{
    // An argument without items is named "Null"; otherwise the name reads like "< 5 AND > 2".
    if (fArgItems.Count() == 0) {
        fName = QStringLiteral("Null");
        return;
    }
    QStringList parts;
    for (const DChoiceItem* item : fArgItems)
        parts << opStr(item->Op()) + u' ' + item->NameText();
    fName = parts.join(QStringLiteral(" AND "));
}

void DCrispArgNode::CompareToVar(double varValue)
{
    fValue = 0;
    // A variable without a value meets no condition and fails none.
    if (Finite(varValue) == ERROR_FLAG)
        return;
    // Items are tested in order, and the first failure ends the scan at -1. When all hold the
    // value is +1, and with no items it stays 0.
    for (const DChoiceItem* item : fArgItems) {
        fValue = item->Compare(varValue) ? 1 : -1;
        if (fValue < 0)
            return;
    }
}

void DCrispArgNode::CompareToVar(const DChoiceItem& varValueItem)
{
    // The same all-must-hold rule applied to a value item, with no error check, so only an empty
    // list gives 0.
    fValue = 0;
    for (const DChoiceItem* item : fArgItems) {
        fValue = item->Compare(varValueItem) ? 1 : -1;
        if (fValue < 0)
            return;
    }
}

void DCrispArgNode::WriteBin(TStream& aStream) const
{
    DArgNode::WriteBin(aStream);
    // Layout: the item count, each item, then a zero marker that ReadBin checks.
    aStream.WriteInt(fArgItems.Count());
    for (const DChoiceItem* item : fArgItems)
        item->WriteBin(aStream);
    aStream.WriteInt(0);
}

// The name is made once, after the last item.
void DCrispArgNode::ReadBin(TStream& aStream)
{
    DArgNode::ReadBin(aStream);
    // Items read are appended to the list; a count of 0 leaves the name as it was and reports no
    // change.
    const qint32 count = aStream.ReadInt();
    for (qint32 i = 0; i < count; ++i)
        fArgItems.Add(std::make_unique<DChoiceItem>(aStream, this).release());
    if (count > 0) {
        MakeName();
        Changed(KV_ChangeType::changed_struct);
    }
    if (aStream.ReadInt() != 0)
        throw outOfSync(fName, QStringLiteral("DCrispArgNode::ReadBin place holder"));
}

// Fuzzy arguments

DFuzzyArgNode::DFuzzyArgNode(DNode* aParent) : DArgNode(aParent) {}

DFuzzyArgNode::~DFuzzyArgNode()
{
    RemoveConstants();
}

qint32 DFuzzyArgNode::ClassID() const
{
    return kvFARG;
}

void DFuzzyArgNode::InitConstants()
{
    // Binding happens once, and only when a knowledge base is reachable; without one, fConstants
    // stays null and point texts are read as numbers.
    if (fConstants)
        return;
    DKnowledgeBase* knowledgeBase = GetItsKnowledgeBase();
    if (!knowledgeBase)
        return;
    fConstants = &knowledgeBase->Constants();
    fConstants->AddUser(this);
}

void DFuzzyArgNode::RemoveConstants()
{
    if (!fConstants)
        return;
    fConstants->RemoveUser(this);
    fConstants = nullptr;
}

void DFuzzyArgNode::DeletePoints()
{
    fNumPoints = 0;
    fNumValidPoints = 0;
    x.clear();
    y.clear();
    ws_x.clear();
    ws_y.clear();
}

void DFuzzyArgNode::CreatePoints()
{
    x.assign(fNumPoints, 0);
    y.assign(fNumPoints, 0);
    ws_x = QStringList(fNumPoints, QString());
    ws_y = QStringList(fNumPoints, QString());
}

void DFuzzyArgNode::PreparePoints()
{
    fNumValidPoints = 0;
    for (int i = 0; i < fNumPoints; ++i) {
        double xt = ERROR_FLAG;
        double yt = ERROR_FLAG;
        // Once bound, every text, numeric or not, is resolved through the constant list. Unbound,
        // a text that does not parse as a number is skipped.
        if (fConstants) {
            xt = fConstants->Value(ws_x[i]);
            yt = fConstants->Value(ws_y[i]);
        } else if (!TZorvMathUtils::ZorvVal(ws_x[i], xt) || !TZorvMathUtils::ZorvVal(ws_y[i], yt)) {
            continue;
        }
        if (xt == ERROR_FLAG || yt == ERROR_FLAG)
            continue;
        x[fNumValidPoints] = xt;
        y[fNumValidPoints] = yt;
        ++fNumValidPoints;
    }
    // Exchange sort on x, with y moved alongside. Unbound texts ("3","1"), ("a","2"), ("1","0")
    // give two valid points, sorted to (1,0), (3,1).
    for (int i = 0; i + 1 < fNumValidPoints; ++i) {
        for (int j = i + 1; j < fNumValidPoints; ++j) {
            if (x[i] > x[j]) {
                std::swap(x[i], x[j]);
                std::swap(y[i], y[j]);
            }
        }
    }
}

int DFuzzyArgNode::ValidPointCount()
{
    PreparePoints();
    return fNumValidPoints;
}

void DFuzzyArgNode::GetPoints(ZorvDoubleArray& xs, ZorvDoubleArray& ys)
{
    PreparePoints();
    // xs and ys are written by index, so the caller must size them to at least the valid count.
    for (int i = 0; i < fNumValidPoints; ++i) {
        xs[i] = x[i];
        ys[i] = y[i];
    }
}

void DFuzzyArgNode::AdoptPointText(const QString& aText)
{
    // A text that parses as a number needs no constants; any other text binds the argument and is
    // added to the knowledge base's constants.
    if (TZorvMathUtils::IsValidDouble(aText))
        return;
    InitConstants();
    if (fConstants)
        fConstants->AddConstant(aText);
}

void DFuzzyArgNode::SetPoints(const QStringList& xTexts, const QStringList& yTexts)
{
    DeletePoints();
    // Surplus texts in the longer list are dropped: three x texts and two y texts give two points.
    fNumPoints = static_cast<int>(std::min(xTexts.size(), yTexts.size()));
    CreatePoints();
    for (int i = 0; i < fNumPoints; ++i) {
        ws_x[i] = xTexts[i];
        ws_y[i] = yTexts[i];
        AdoptPointText(ws_x[i]);
        AdoptPointText(ws_y[i]);
    }
    PreparePoints();
    Changed(KV_ChangeType::changed_struct);
}

void DFuzzyArgNode::CompareToVar(double varValue)
{
    fValue = 0;
    // Nothing but a number may enter the scan below, which ends at the first
    // point above the value.
    if (Finite(varValue) == ERROR_FLAG)
        return;
    // Bound arguments re-resolve their texts on every comparison; unbound ones do so only while no
    // valid point exists.
    if (fConstants || fNumValidPoints == 0)
        PreparePoints();
    const int n = fNumValidPoints;
    if (n == 0)
        return;
    // Values at or beyond either end take that end point's y, so the curve is flat outside its
    // points.
    if (varValue <= x[0]) {
        fValue = y[0];
        return;
    }
    if (varValue >= x[n - 1]) {
        fValue = y[n - 1];
        return;
    }
    int j = 1;
    // The scan stops at the first x above the value, and x[j-1] is not above it, so the divisor
    // below stays positive even where x values repeat.
    while (!(varValue < x[j]))
        ++j;
    // With points (0,-1) and (10,1), a value of 2.5 gives -1 + 2 × 2.5 / 10 = -0.5.
    fValue = y[j - 1] + (y[j] - y[j - 1]) * (varValue - x[j - 1]) / (x[j] - x[j - 1]);
}

void DFuzzyArgNode::CompareToVar(const DChoiceItem& varValueItem)
{
    CompareToVar(varValueItem.AsFloat());
}

void DFuzzyArgNode::WriteBin(TStream& aStream) const
{
    DArgNode::WriteBin(aStream);
    aStream.WriteInt(fNumPoints);
    for (int i = 0; i < fNumPoints; ++i) {
        // The numeric pairs are written as zeros. Flag 1 and a zero follow, then the texts that
        // carry the points, then a closing zero.
        aStream.WriteDouble(0.0);
        aStream.WriteDouble(0.0);
    }
    aStream.WriteInt(1);
    aStream.WriteInt(0);
    for (int i = 0; i < fNumPoints; ++i) {
        aStream.WriteString(ws_x[i]);
        aStream.WriteString(ws_y[i]);
    }
    aStream.WriteInt(0);
}

void DFuzzyArgNode::ReadBin(TStream& aStream)
{
    DArgNode::ReadBin(aStream);
    // Reading replaces the points and drops any constant binding; texts read below may bind again.
    RemoveConstants();
    DeletePoints();
    const qint32 count = aStream.ReadInt();
    if (count < 0)
        throw EReadError();
    // The pairs are read before the arrays are sized, so a forged count
    // costs no memory the stream does not hold.
    ZorvDoubleArray xs;
    ZorvDoubleArray ys;
    for (qint32 i = 0; i < count; ++i) {
        xs.push_back(aStream.ReadDouble());
        ys.push_back(aStream.ReadDouble());
    }
    fNumPoints = count;
    CreatePoints();
    // Numbers become texts first, so a stream with flag 0 keeps its numeric points and no constant
    // binding.
    for (int i = 0; i < fNumPoints; ++i) {
        ws_x[i] = TZorvMathUtils::FloatToStr(xs[i]);
        ws_y[i] = TZorvMathUtils::FloatToStr(ys[i]);
    }
    const qint32 textFlag = aStream.ReadInt();
    if (textFlag != 0 && textFlag != 1)
        throw outOfSync(fName, QStringLiteral("DFuzzyArgNode::ReadBin place holder 1"));
    if (textFlag == 1) {
        if (aStream.ReadInt() != 0)
            throw outOfSync(fName, QStringLiteral("DFuzzyArgNode::ReadBin place holder 2"));
        // These texts replace the numeric ones and bind to the constants where they name one.
        for (int i = 0; i < fNumPoints; ++i) {
            ws_x[i] = aStream.ReadString();
            ws_y[i] = aStream.ReadString();
            AdoptPointText(ws_x[i]);
            AdoptPointText(ws_y[i]);
        }
        if (aStream.ReadInt() != 0)
            throw outOfSync(fName, QStringLiteral("DFuzzyArgNode::ReadBin place holder 3"));
    }
    PreparePoints();
}
