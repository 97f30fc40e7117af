#pragma once
// The script classes through which analysis scripts read the knowledge base:
// KnowledgeBase and Topic, and the registry of the object handles that
// name their objects to scripts.
//
// A handle is "$" followed by 8 upper-case hexadecimal digits. The registry
// issues them in order (never from addresses); the same object keeps its
// handle, and only an issued handle resolves. The application object owns
// one registry for its knowledge base: it borrows the knowledge base and its
// topics, which live as long as it does, and it must outlive every engine
// whose classes resolve through it.
//
// The host objects borrow what they wrap and never free it.

#include "app/ZorvBesenUtils.h"

#include <QString>

#include <unordered_map>
#include <utility>
#include <vector>

class DBossNode;
class DDocuObject;
class DKnowledgeBase;

class TBesenHandleRegistry {
public:
    // The object's handle, issued at the first call.
    QString Handle(DKnowledgeBase* aKB);
    QString Handle(DBossNode* aTopic);
    // The object an issued handle names, or null for any other text (and
    // for the handle of an object of the other kind).
    DKnowledgeBase* KnowledgeBase(const QString& aHandle) const;
    DBossNode* Topic(const QString& aHandle) const;

    // The expressions of a set-up script that make the script objects:
    // new KnowledgeBase("$00000001") and new Topic("$00000002").
    QString NewKnowledgeBase(DKnowledgeBase* aKB);
    QString NewTopic(DBossNode* aTopic);
    // The literal under which a topic is stored in the set-up script's
    // topics object: its name with every double quote written as "%22"
    // (the key content scripts use), everything else escaped as needed.
    static QString TopicKeyLiteral(const QString& aName);

private:
    enum class TKind { KnowledgeBase, Topic };
    struct TEntry {
        TKind kind;
        void* object;
    };
    QString Issue(TKind aKind, void* anObject);
    void* Find(TKind aKind, const QString& aHandle) const;

    // Handle n names fEntries[n - 1].
    std::vector<TEntry> fEntries;
    std::unordered_map<const void*, quint32> fNumbers;
};

// What KnowledgeBase and Topic share: the name, display name, hyperlink and
// document names of a documented object.
class TDocuObjectBesenObject : public TBesenNativeObject {
public:
    explicit TDocuObjectBesenObject(DDocuObject* anObject) : fObject(anObject) {}

    TBesenValue Name() const;
    TBesenValue DisplayName() const;
    TBesenValue HasHyperLink() const;
    TBesenValue HyperLink() const;
    TBesenValue DocNames() const;

protected:
    // A builder of class T with the properties above.
    template <class T>
    static TBesenClassBuilder<T> Builder(const QString& aName, TBesenNativeClass::TConstruct aConstruct)
    {
        TBesenClassBuilder<T> builder(aName, std::move(aConstruct));
        builder.Property(QStringLiteral("Name"), &T::Name)
            .Property(QStringLiteral("DisplayName"), &T::DisplayName)
            .Property(QStringLiteral("HasHyperLink"), &T::HasHyperLink)
            .Property(QStringLiteral("HyperLink"), &T::HyperLink)
            .Property(QStringLiteral("DocNames"), &T::DocNames);
        return builder;
    }

private:
    DDocuObject* fObject;
};

// new KnowledgeBase(handle)
class TKnowledgeBaseBesenObject : public TDocuObjectBesenObject {
public:
    explicit TKnowledgeBaseBesenObject(DKnowledgeBase* aKB);
    static void BesenRegister(TBesenEngine& aEngine, const TBesenHandleRegistry& aHandles);

    // Clears the value of every topic.
    TBesenValue ClearData(const TBesenArguments& aArguments) const;
    // With one argument: the constant's number, or "NaN" when it has none.
    TBesenValue GetConstant(const TBesenArguments& aArguments) const;
    // With two arguments: sets the constant to the second read as a number.
    TBesenValue SetConstant(const TBesenArguments& aArguments) const;

private:
    DKnowledgeBase* fKB;
};

// new Topic(handle)
class TTopicBesenObject : public TDocuObjectBesenObject {
public:
    explicit TTopicBesenObject(DBossNode* aTopic);
    static void BesenRegister(TBesenEngine& aEngine, const TBesenHandleRegistry& aHandles);

    TBesenValue Hint() const;
    TBesenValue ID() const;
    TBesenValue xx() const;
    TBesenValue dd() const;
    TBesenValue IsSkipped() const;
    TBesenValue IsIgnored() const;
    TBesenValue IsRequired() const;
    // A data topic's value text ("" without a value); for other topics the
    // evaluated number in the user's locale.
    TBesenValue Value() const;
    TBesenValue xName(const TBesenArguments& aArguments) const;

private:
    DBossNode* fTopic;
};

// Registers Device, KnowledgeBase and Topic.
void BesenRegisterHostClasses(TBesenEngine& aEngine, const TBesenHandleRegistry& aHandles);
