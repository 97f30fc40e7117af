/*
 * Implements the runtime property values and the boss-object record that owns them. A property
 * keeps a text and a number side by side. Numeric reads prefer the text when it parses, writes
 * update the number and any numeric text, and each real change calls the owner's SetDirty, which
 * reaches the module. A topic property hands out its knowledge-base node only while a lookup by
 * the stored id returns that same node with the same change serial. Boss objects write their parts
 * in a fixed order with version words, and LoadFromStream reads them back in that order.
 */
#include "runtime/TKvRuntimeObject.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Security.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"
#include "runtime/TKvRuntimeModule.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A stored number as an integer: half to even, within range, 0 for NaN.
qint32 roundedInt(double aValue)
{
    // NaN is handled first because clamp would pass it through; otherwise, in the default rounding
    // mode, 2.5 gives 2, 3.5 gives 4, and 1e12 is clamped to 2147483647 before the cast.
    if (std::isnan(aValue))
        return 0;
    constexpr double lowest = std::numeric_limits<qint32>::min();
    constexpr double highest = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::nearbyint(std::clamp(aValue, lowest, highest)));
}

// The translation of a choice's key; empty for a number outside the keys.
QString choiceText(qint32 aChoice, std::initializer_list<const char*> someKeys)
{
    // With the four data-type keys, for example, 2 gives the translation of "strInteger", while 4
    // or -1 give an empty text.
    if (aChoice < 0 || aChoice >= static_cast<qint32>(someKeys.size()))
        return QString();
    return t::GetTranslation(QString::fromLatin1(someKeys.begin()[aChoice]));
}

}  // namespace

// ---- TKvRuntimeObject ----

QString TKvRuntimeObject::HintText() const
{
    // An empty key skips the translation lookup.
    const QString key = KvRuntimeHintTexts(fHintTextType);
    return key.isEmpty() ? QString() : t::GetTranslation(key);
}

// ---- TKvRuntimeProperty ----

TKvRuntimeProperty::TKvRuntimeProperty(TKvRuntimeBossObject* AOwner, TKvRuntimePropertyNameType aPropertyNameType,
                                       TKvRuntimeValueType aValueType)
    : fPropertyNameType(aPropertyNameType), fOwner(AOwner)
{
    // Set in the body because fValueType is a base-class member, which the initializer list cannot
    // name.
    fValueType = aValueType;
}

void TKvRuntimeProperty::SetValue(const QString& aValue)
{
    StoreValue(aValue);
}

void TKvRuntimeProperty::StoreValue(const QString& aValue)
{
    // Compared before the store, so setting the same text again marks nothing dirty.
    if (aValue != fValue)
        Dirty();
    fValue = aValue;
}

void TKvRuntimeProperty::StoreValueX(double aValue)
{
    // NaN never equals itself, so writing NaN always marks the owner dirty.
    if (aValue != fValueX)
        Dirty();
    fValueX = aValue;
}

void TKvRuntimeProperty::Dirty() const
{
    // A property without an owner records no change.
    if (fOwner)
        fOwner->SetDirty();
}

QString TKvRuntimeProperty::GetValue() const
{
    switch (fValueType) {
    case rvtString:
    case rvtTag:
    case rvtTopicTag:
    case rvtGuid:
        return fValue;
    case rvtInteger:
        // Integer types show the rounded number, so a text "2.5" shows as 2.
        return TZorvMathUtils::FloatToStr(AsInteger());
    case rvtFloat:
    case rvtGoalValue:
    case rvtDataSufficiency:
        return TZorvMathUtils::FloatToStr(AsFloat());
    case rvtBoolean:
        // A boolean shows as a checked or an unchecked ballot box character.
        return AsBoolean() ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
    case rvtTopic:
    case rvtGoalCalc:
    case rvtGroup:
    case rvtGoal:
    case rvtCalc:
    case rvtVar: {
        // Topic types show the node's name, or nothing when the topic is unset or gone.
        const DBossNode* topic = GetTopic();
        return topic ? topic->GetName() : QString();
    }
    case rvtDataType:
        return choiceText(AsInteger(), {"strString", "strBoolean", "strInteger", "strFloat"});
    case rvtTextTagDb:
        // The tag databases report their own status; the core tags need a module and show nothing
        // without one.
        return fOwner->textTags().Status();
    case rvtImageTagDb:
        return fOwner->imageTags().Status();
    case rvtCoreTagDb:
        return fOwner->itsModule() ? fOwner->itsModule()->coreTags().Status() : QString();
    case rvtSortOrder:
        return choiceText(AsInteger(), {"strAsDesigned", "strValuesAscending", "strValuesDescending",
                                        "strDataNeedsAscending", "strDataNeedsDescending"});
    case rvtDataSortMethod:
        return choiceText(AsInteger(), {"strLeftToRight", "strMostInfluential"});
    case rvtSessionRestore:
        return choiceText(AsInteger(), {"strNever", "strAskIfNotDone", "strAskAlways", "strAlways"});
    case rvtPhoneHomeAction:
        return choiceText(AsInteger(), {"strNever", "strAskPermission", "strAlways"});
    // These types, and any value the switch does not name, show nothing.
    case rvtNone:
    case rvtFilename:
        break;
    }
    return QString();
}

QString TKvRuntimeProperty::GetPropertyName() const
{
    const QString key = KvRuntimePropertyNames(fPropertyNameType);
    return key.isEmpty() ? QString() : t::GetTranslation(key);
}

double TKvRuntimeProperty::NumberRead() const
{
    double number = 0;
    // The text wins when it parses as a number: text "12" with ValueX 3 reads 12, while text "abc"
    // reads 3.
    return TZorvMathUtils::ZorvVal(fValue, number) ? number : fValueX;
}

void TKvRuntimeProperty::SetAsBoolean(bool aValue)
{
    // Only the number changes; AsBoolean reads ValueX alone, so the text never decides a boolean.
    StoreValueX(aValue ? 1 : 0);
}

qint32 TKvRuntimeProperty::AsInteger() const
{
    return roundedInt(NumberRead());
}

void TKvRuntimeProperty::SetAsInteger(qint32 aValue)
{
    // Stored as a float, so AsInteger returns it unchanged.
    SetAsFloat(aValue);
}

double TKvRuntimeProperty::AsFloat() const
{
    return NumberRead();
}

void TKvRuntimeProperty::SetAsFloat(double aValue)
{
    StoreValueX(aValue);
    // A number text would otherwise go on hiding the number written.
    double number = 0;
    // Example: text "12" and SetAsFloat(5) give ValueX 5 and text "5"; a text "abc" stays as it
    // is, since NumberRead falls back to ValueX anyway.
    if (TZorvMathUtils::ZorvVal(fValue, number))
        StoreValue(TZorvMathUtils::FloatToStr(aValue));
}

DBossNode* TKvRuntimeProperty::GetTopic() const
{
    const TKvRuntimeModule* module = fOwner ? fOwner->itsModule() : nullptr;
    const DKnowledgeBase* kb = module ? module->itsKB() : nullptr;
    // Any link from owner to knowledge base may be absent, and an absent link gives none.
    if (!kb || !fValueTopic)
        return nullptr;
    // Looked up by id, so a topic that is gone is never dereferenced; the
    // serial tells a new topic at the same address from the one set.
    DBossNode* found = kb->GetNodeFromID(fTopicID);
    return found == fValueTopic && found->ChangeSerial() == fTopicSerial ? found : nullptr;
}

void TKvRuntimeProperty::SetTopic(DBossNode* aValue)
{
    // Setting the same node with an unchanged serial is no change; rebinding still refreshes the
    // id and serial.
    const bool same = aValue == fValueTopic && (!aValue || aValue->ChangeSerial() == fTopicSerial);
    if (!same)
        Dirty();
    BindTopic(aValue);
    // ValueX is written directly, because dirtiness was already decided above.
    fValueX = aValue ? aValue->GetID() : -1;
}

void TKvRuntimeProperty::BindTopic(DBossNode* aTopic)
{
    fValueTopic = aTopic;
    // The id and serial are captured at binding, and GetTopic later compares against them.
    fTopicID = aTopic ? aTopic->GetID() : 0;
    fTopicSerial = aTopic ? aTopic->ChangeSerial() : 0;
}

void TKvRuntimeProperty::WriteRecord(TStream& aStream, const QString& aValue, double aValueX)
{
    aStream.WriteString(aValue);
    aStream.WriteDouble(aValueX);
    // The trailing version word is 0; ReadRecord passes 0 to ReadVersion to match it.
    aStream.WriteInt(0);
}

void TKvRuntimeProperty::ReadRecord(TStream& aStream, QString& aValue, double& aValueX)
{
    aValue = aStream.ReadString();
    aValueX = aStream.ReadDouble();
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeProperty.LoadFromStream"));
}

void TKvRuntimeProperty::SaveToStream(TStream& aStream) const
{
    WriteRecord(aStream, fValue, fValueX);
}

void TKvRuntimeProperty::LoadFromStream(TStream& aStream)
{
    ReadRecord(aStream, fValue, fValueX);
    // Only a topic-typed property with a nonzero number rebinds; other types keep just the text
    // and number read.
    if (fValueType != rvtTopic || fValueX == 0)
        return;
    const TKvRuntimeModule* module = fOwner ? fOwner->itsModule() : nullptr;
    const DKnowledgeBase* kb = module ? module->itsKB() : nullptr;
    // The stored number is rounded to an id; with no knowledge base the topic binds to none.
    BindTopic(kb ? kb->GetNodeFromID(roundedInt(fValueX)) : nullptr);
}

// ---- TKvRuntimeSecretProperty ----

void TKvRuntimeSecretProperty::SetValue(const QString& aValue)
{
    // A text that already matches the held secret is not stored again, so nothing is rehashed and
    // the owner is not marked dirty.
    if (!Matches(aValue))
        StoreValue(TSecurityKey::DecodeSecurityKey(aValue));
}

QString TKvRuntimeSecretProperty::GetValue() const
{
    // The mask hides even the hash that Value holds.
    return Value().isEmpty() ? QString() : QStringLiteral("******");
}

bool TKvRuntimeSecretProperty::Matches(const QString& aSecret) const
{
    return TSecurityKey::TrySecurityKey(Value(), aSecret);
}

void TKvRuntimeSecretProperty::ProtectPlainValue()
{
    // Only a non-empty value not yet in lock form is converted, so a second call changes nothing.
    if (!Value().isEmpty() && !TSecurityKey::IsLock(Value()))
        StoreValue(TSecurityKey::DecodeSecurityKey(Value()));
}

// ---- TKvRuntimeSpares ----

void TKvRuntimeSpares::SaveToStream(TStream& aStream) const
{
    // Every spare is written even though nothing reads it, so the record has as many entries as
    // the reader's fixed count expects.
    for (const TSpare& spare : fSpares)
        TKvRuntimeProperty::WriteRecord(aStream, spare.value, spare.valueX);
}

void TKvRuntimeSpares::LoadFromStream(TStream& aStream)
{
    // Reads exactly as many records as this object was built with; writer and reader must agree on
    // that count.
    for (TSpare& spare : fSpares)
        TKvRuntimeProperty::ReadRecord(aStream, spare.value, spare.valueX);
}

// ---- TKvRuntimeBossObject ----

TKvRuntimeBossObject::TKvRuntimeBossObject(TKvRuntimeModule* aModule)
    : fModule(aModule),
      fTextTags(std::make_unique<TZorvTextTagDatabase>()),
      fImageTags(std::make_unique<TZorvImageTagDatabase>())
{
    // The tag properties hold a fixed label; their GetValue shows the databases' status instead of
    // this text.
    fPropTextTags.SetValue(QStringLiteral("[database]"));
    fPropImageTags.SetValue(QStringLiteral("[database]"));
    // Only the two tag properties enter the editor list here; this constructor does not list title
    // and description.
    AddToEditorList(fPropTextTags);
    AddToEditorList(fPropImageTags);
}

TKvRuntimeBossObject::~TKvRuntimeBossObject() = default;

QString TKvRuntimeBossObject::GetID()
{
    if (fID.isEmpty()) {
        // Made on first request, and the owner is marked dirty so the new id gets saved.
        fID = NewGuidText();
        SetDirty();
    }
    return fID;
}

QString TKvRuntimeBossObject::NewGuidText()
{
    // Upper-cased with braces, which is the shape IsGuidShaped accepts for session file names.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

void TKvRuntimeBossObject::SetDirty()
{
    if (fModule)
        fModule->SetDirty();
}

TKvRuntimeBossObject* TKvRuntimeBossObject::FindBossObjectByID(const QString& anID)
{
    // The comparison calls GetID, so a search gives an object without an id a new one and marks
    // the module dirty.
    return GetID() == anID ? this : nullptr;
}

void TKvRuntimeBossObject::SaveToStream(TStream& aStream)
{
    // The id is fetched before anything is written, so a first save creates it, marks the module
    // dirty, and still writes it.
    const QString id = GetID();
    fTextTags->SaveToStream(aStream);
    fPropTitle.SaveToStream(aStream);
    fPropDescription.SaveToStream(aStream);
    fSpares.SaveToStream(aStream);
    // Version word 2 tells a reader that the image tags and then the id follow.
    aStream.WriteInt(2);
    fImageTags->SaveToStream(aStream);
    aStream.WriteString(id);
    aStream.WriteInt(0);
}

void TKvRuntimeBossObject::LoadFromStream(TStream& aStream)
{
    fTextTags->LoadFromStream(aStream);
    fPropTitle.LoadFromStream(aStream);
    fPropDescription.LoadFromStream(aStream);
    fSpares.LoadFromStream(aStream);
    const qint32 version = aStream.ReadVersion(2, QStringLiteral("TKvRuntimeBossObject.LoadFromStream (1)"));
    // A record of version 0 ends after the spares; version 1 adds the image tags; version 2 also
    // carries the id.
    if (version <= 0)
        return;
    fImageTags->LoadFromStream(aStream);
    if (version >= 2)
        fID = aStream.ReadString();
    // The record closes with a version word 0, which is checked here.
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeBossObject.LoadFromStream (2)"));
}
