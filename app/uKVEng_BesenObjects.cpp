/*
 * Exposes knowledge bases and topics to the BESEN script engine as the script classes
 * KnowledgeBase and Topic. TBesenHandleRegistry gives each object a text handle such as
 * "$0000002A", and NewKnowledgeBase and NewTopic wrap it in a script expression that constructs
 * the class. The constructors registered by BesenRegister turn the handle back into the object
 * through the same registry, checking its kind, and the wrapper's methods and properties read or
 * change that object. BesenRegisterHostClasses captures the registry by reference, so the registry
 * must outlive every script that constructs these classes.
 */
#include "app/uKVEng_BesenObjects.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "foundation/ZorvMathUtils.h"

#include <limits>

namespace {

using H = TBESENValueHelper;

// The captions of the errors raised when a script constructs a KnowledgeBase or a Topic without a
// valid handle.
const QString kKnowledgeBaseCreationError = QStringLiteral("Knowledge Base Besen Object Creation Error");
const QString kTopicCreationError = QStringLiteral("Topic Besion Object Creation Error");

// The handle a constructor was given; raises the class's creation error
// without one.
QString HandleArgument(const TBesenArguments& aArguments, const QString& aCreationError)
{
    // Only the first argument is read, and any further arguments are ignored.
    if (aArguments.empty())
        throw EBesenScriptError(aCreationError, QStringLiteral("Too few arguments"));
    return H::AsString(aArguments[0]);
}

[[noreturn]] void ThrowUnknownHandle(const QString& aCreationError, const QString& aHandle, const QString& aKind)
{
    // The handle is cut to 40 characters so that a long script string cannot swell the message.
    throw EBesenScriptError(aCreationError, QStringLiteral("\"%1\" is no %2 handle").arg(aHandle.left(40), aKind));
}

} // namespace

QString TBesenHandleRegistry::Handle(DKnowledgeBase* aKB)
{
    return Issue(TKind::KnowledgeBase, aKB);
}

QString TBesenHandleRegistry::Handle(DBossNode* aTopic)
{
    return Issue(TKind::Topic, aTopic);
}

DKnowledgeBase* TBesenHandleRegistry::KnowledgeBase(const QString& aHandle) const
{
    // Find returns an object only when it was issued with the kind asked for, so the cast always
    // matches the type Handle stored.
    return static_cast<DKnowledgeBase*>(Find(TKind::KnowledgeBase, aHandle));
}

DBossNode* TBesenHandleRegistry::Topic(const QString& aHandle) const
{
    return static_cast<DBossNode*>(Find(TKind::Topic, aHandle));
}

QString TBesenHandleRegistry::NewKnowledgeBase(DKnowledgeBase* aKB)
{
    // A handle holds only "$" and hex digits, so it can sit inside the quotes without escaping.
    return QStringLiteral("new KnowledgeBase(\"%1\")").arg(Handle(aKB));
}

QString TBesenHandleRegistry::NewTopic(DBossNode* aTopic)
{
    return QStringLiteral("new Topic(\"%1\")").arg(Handle(aTopic));
}

QString TBesenHandleRegistry::TopicKeyLiteral(const QString& aName)
{
    // Double quotes become "%22" before the text is made a script string literal.
    return TBesenHelper::StringLiteral(QString(aName).replace(u'"', QStringLiteral("%22")));
}

QString TBesenHandleRegistry::Issue(TKind aKind, void* anObject)
{
    // Each object is numbered once, so asking again for the same pointer returns the same handle,
    // whatever kind is passed.
    auto found = fNumbers.find(anObject);
    if (found == fNumbers.end()) {
        // Numbers are kept as quint32, so issuing stops with an exception once that range is used
        // up.
        if (fEntries.size() >= std::numeric_limits<quint32>::max())
            throw Exception(QStringLiteral("No object handle is left to issue"));
        fEntries.push_back({aKind, anObject});
        // The number is the entry's 1-based position, so the first object gets 1 and 0 is never
        // issued.
        found = fNumbers.emplace(anObject, quint32(fEntries.size())).first;
    }
    // Eight upper-case hex digits after "$": number 26 gives "$0000001A".
    return u'$' + QString::number(found->second, 16).toUpper().rightJustified(8, u'0');
}

void* TBesenHandleRegistry::Find(TKind aKind, const QString& aHandle) const
{
    // Only the exact issued form is accepted, which is "$" followed by eight characters.
    if (aHandle.size() != 9 || aHandle[0] != u'$')
        return nullptr;
    quint64 number = 0;
    for (qsizetype i = 1; i < aHandle.size(); ++i) {
        const char16_t c = aHandle[i].unicode();
        // Issued handles are upper case; nothing else names an object.
        const int digit = (c >= u'0' && c <= u'9') ? c - u'0' : (c >= u'A' && c <= u'F') ? c - u'A' + 10 : -1;
        if (digit < 0)
            return nullptr;
        number = number * 16 + quint64(digit);
    }
    // Zero, a number never issued and an entry of the other kind all give null, so a topic handle
    // never yields a knowledge base.
    if (number == 0 || number > fEntries.size() || fEntries[number - 1].kind != aKind)
        return nullptr;
    return fEntries[number - 1].object;
}

TBesenValue TDocuObjectBesenObject::Name() const
{
    return TBesenValue::String(fObject->GetName());
}

TBesenValue TDocuObjectBesenObject::DisplayName() const
{
    return TBesenValue::String(fObject->GetDisplayName());
}

TBesenValue TDocuObjectBesenObject::HasHyperLink() const
{
    return TBesenValue::Boolean(fObject->HasHyperLink());
}

TBesenValue TDocuObjectBesenObject::HyperLink() const
{
    return TBesenValue::String(fObject->GetHyperLink());
}

TBesenValue TDocuObjectBesenObject::DocNames() const
{
    QStringList names;
    // The names are collected into the list by the wrapped object, and the list is returned as a
    // script array.
    fObject->CollectDocNames(names);
    return TBesenValue::StringArray(names);
}

TKnowledgeBaseBesenObject::TKnowledgeBaseBesenObject(DKnowledgeBase* aKB) : TDocuObjectBesenObject(aKB), fKB(aKB)
{
}

void TKnowledgeBaseBesenObject::BesenRegister(TBesenEngine& aEngine, const TBesenHandleRegistry& aHandles)
{
    using T = TKnowledgeBaseBesenObject;
    // The lambda holds the registry by reference, and an unknown handle makes construction fail
    // with a script error.
    const auto construct = [&aHandles](const TBesenArguments& a) {
        const QString handle = HandleArgument(a, kKnowledgeBaseCreationError);
        DKnowledgeBase* kb = aHandles.KnowledgeBase(handle);
        if (!kb)
            ThrowUnknownHandle(kKnowledgeBaseCreationError, handle, QStringLiteral("knowledge base"));
        return std::make_unique<T>(kb);
    };
    // The number after each method name is the argument count given to the engine.
    aEngine.RegisterClass(Builder<T>(QStringLiteral("KnowledgeBase"), construct)
                              .Method(QStringLiteral("ClearData"), 0, &T::ClearData)
                              .Method(QStringLiteral("GetConstant"), 1, &T::GetConstant)
                              .Method(QStringLiteral("SetConstant"), 2, &T::SetConstant)
                              .Build());
}

TBesenValue TKnowledgeBaseBesenObject::ClearData(const TBesenArguments&) const
{
    fKB->ClearAll();
    return TBesenValue();
}

TBesenValue TKnowledgeBaseBesenObject::GetConstant(const TBesenArguments& aArguments) const
{
    // With any other argument count, an empty value is returned.
    if (aArguments.size() != 1)
        return TBesenValue();
    double x = ERROR_FLAG;
    // A constant counts as found only when the lookup succeeds and the result differs from
    // ERROR_FLAG.
    if (fKB->GetConstant(H::AsString(aArguments[0]), x) && x != ERROR_FLAG)
        return TBesenValue::Number(x);
    // A missing constant gives the string "NaN" rather than a number value.
    return TBesenValue::String(QStringLiteral("NaN"));
}

TBesenValue TKnowledgeBaseBesenObject::SetConstant(const TBesenArguments& aArguments) const
{
    // Called with any other argument count, this does nothing.
    if (aArguments.size() == 2)
        fKB->SetConstant(H::AsString(aArguments[0]), H::AsDouble(aArguments[1]));
    return TBesenValue();
}

TTopicBesenObject::TTopicBesenObject(DBossNode* aTopic) : TDocuObjectBesenObject(aTopic), fTopic(aTopic)
{
}

void TTopicBesenObject::BesenRegister(TBesenEngine& aEngine, const TBesenHandleRegistry& aHandles)
{
    using T = TTopicBesenObject;
    const auto construct = [&aHandles](const TBesenArguments& a) {
        const QString handle = HandleArgument(a, kTopicCreationError);
        DBossNode* topic = aHandles.Topic(handle);
        if (!topic)
            ThrowUnknownHandle(kTopicCreationError, handle, QStringLiteral("topic"));
        return std::make_unique<T>(topic);
    };
    aEngine.RegisterClass(Builder<T>(QStringLiteral("Topic"), construct)
                              .Property(QStringLiteral("Hint"), &T::Hint)
                              .Property(QStringLiteral("ID"), &T::ID)
                              .Property(QStringLiteral("xx"), &T::xx)
                              .Property(QStringLiteral("dd"), &T::dd)
                              .Property(QStringLiteral("IsSkipped"), &T::IsSkipped)
                              .Property(QStringLiteral("IsIgnored"), &T::IsIgnored)
                              .Property(QStringLiteral("IsRequired"), &T::IsRequired)
                              .Property(QStringLiteral("Value"), &T::Value)
                              .Method(QStringLiteral("xName"), 0, &T::xName)
                              .Build());
}

TBesenValue TTopicBesenObject::Hint() const
{
    return TBesenValue::String(fTopic->GetHint());
}

TBesenValue TTopicBesenObject::ID() const
{
    return TBesenValue::Number(fTopic->GetID());
}

TBesenValue TTopicBesenObject::xx() const
{
    return TBesenValue::Number(fTopic->Evaluate());
}

TBesenValue TTopicBesenObject::dd() const
{
    return TBesenValue::Number(fTopic->DataDissatisfaction());
}

TBesenValue TTopicBesenObject::IsSkipped() const
{
    return TBesenValue::Boolean(fTopic->Skipped());
}

TBesenValue TTopicBesenObject::IsIgnored() const
{
    return TBesenValue::Boolean(fTopic->GetIgnore());
}

TBesenValue TTopicBesenObject::IsRequired() const
{
    return TBesenValue::Boolean(fTopic->Required());
}

TBesenValue TTopicBesenObject::Value() const
{
    // Data topics give the text of their chosen item, or the empty text when none is chosen; every
    // other topic gives its evaluated number formatted as text.
    if (const auto* dataTopic = dynamic_cast<const DSimpleVarNode*>(fTopic)) {
        const DChoiceItem* value = dataTopic->GetValue();
        return TBesenValue::String(value ? value->AsString() : QString());
    }
    return TBesenValue::String(TZorvMathUtils::FloatToStr(fTopic->Evaluate()));
}

TBesenValue TTopicBesenObject::xName(const TBesenArguments&) const
{
    return TBesenValue::String(fTopic->GetName());
}

void BesenRegisterHostClasses(TBesenEngine& aEngine, const TBesenHandleRegistry& aHandles)
{
    TDeviceCapabilitiesBesenObject::BesenRegister(aEngine);
    TKnowledgeBaseBesenObject::BesenRegister(aEngine, aHandles);
    TTopicBesenObject::BesenRegister(aEngine, aHandles);
}
