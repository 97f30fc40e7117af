#pragma once
// The base classes of the runtime module: an object a host editor can list
// (TKvRuntimeObject), one typed and named setting of such an object
// (TKvRuntimeProperty), and an object with an identity, a title, a
// description, tag databases of its own and spare settings
// (TKvRuntimeBossObject), from which the module, its sections and its items
// derive.
//
// Ownership: a boss object owns its properties and its two tag databases; a
// property owns nothing and borrows its owner and its topic. A property
// keeps its topic's id and change serial beside the pointer, so a topic that
// left the knowledge base (or was freed) reads as none and is never touched.
// Every change of a property's value reaches the module, which marks itself
// dirty and records a change notice.

#include "engine/uKVEng_Session.h"
#include "foundation/ZorvGenericLists.h"
#include "runtime/uKVEng_RuntimeTypes.h"

#include <QString>
#include <memory>
#include <vector>

class DBossNode;
class TKvRuntimeBossObject;
class TKvRuntimeModule;
class TStream;
class TZorvImageTagDatabase;
class TZorvMemIniFile;
class TZorvTextTagDatabase;

class TKvRuntimeObject : public DTrackable {
public:
    ~TKvRuntimeObject() override = default;

    TKvRuntimeValueType ValueType() const { return fValueType; }
    QString AsWideString() const { return GetValue(); }
    void SetAsWideString(const QString& aValue) { SetValue(aValue); }
    // The translation of the hint type's key; empty for htNone and htLast.
    QString HintText() const;

    virtual void SetValue(const QString&) {}
    virtual QString GetValue() const { return QString(); }
    virtual QString Title() const = 0;
    virtual QString Description() const = 0;
    virtual int ImageIndex() const { return -1; }

protected:
    TKvRuntimeObject() = default;

    TKvRuntimeValueType fValueType = rvtNone;
    TKvRuntimeHintTextType fHintTextType = htNone;
};

class TKvRuntimeProperty : public TKvRuntimeObject {
public:
    TKvRuntimeProperty(TKvRuntimeBossObject* AOwner, TKvRuntimePropertyNameType aPropertyNameType,
                       TKvRuntimeValueType aValueType);

    // Tells the owner when the text differs (case-sensitively), then stores it.
    void SetValue(const QString& aValue) override;
    // The value as its type shows it.
    QString GetValue() const override;
    QString Title() const override { return GetPropertyName(); }
    QString Description() const override { return GetPropertyName(); }
    int ImageIndex() const override { return 113; }
    // The topic while the owner's module's knowledge base holds it, else none.
    virtual DBossNode* GetTopic() const;

    const QString& Value() const { return fValue; }
    double ValueX() const { return fValueX; }
    // Reading: the text when it is a number, else ValueX. A write stores the
    // number in ValueX and, when the text is a number, as the text too, so
    // that the number written is the number read.
    bool AsBoolean() const { return fValueX != 0; }
    void SetAsBoolean(bool aValue);
    // Rounded half to even, within the range of qint32.
    qint32 AsInteger() const;
    void SetAsInteger(qint32 aValue);
    double AsFloat() const;
    void SetAsFloat(double aValue);
    DBossNode* AsTopic() const { return GetTopic(); }
    // ValueX becomes the topic's id, or -1 for none.
    void SetTopic(DBossNode* aValue);
    // Whether a topic was set, even one that is gone since.
    bool HoldsTopic() const { return fValueTopic != nullptr; }

    TKvRuntimeBossObject* Owner() const { return fOwner; }
    TKvRuntimePropertyNameType PropertyName() const { return fPropertyNameType; }
    bool AllowEdit() const { return fAllowEdit; }
    // The translation of the name's key; empty for pnNone and pnLast.
    QString GetPropertyName() const;

    // Text, number, version word. Reading a topic property binds the topic
    // with the id read.
    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);
    // The record of a property's text and number.
    static void WriteRecord(TStream& aStream, const QString& aValue, double aValueX);
    static void ReadRecord(TStream& aStream, QString& aValue, double& aValueX);

protected:
    // Tells the owner when the text differs, then stores it.
    void StoreValue(const QString& aValue);

private:
    void Dirty() const;
    // Tells the owner when the number differs, then stores it.
    void StoreValueX(double aValue);
    void BindTopic(DBossNode* aTopic);
    double NumberRead() const;

    QString fValue;
    double fValueX = 0;
    DBossNode* fValueTopic = nullptr;
    qint32 fTopicID = 0;
    quint64 fTopicSerial = 0;
    TKvRuntimePropertyNameType fPropertyNameType;
    TKvRuntimeBossObject* fOwner;
    bool fAllowEdit = true;
};

// A secret setting (the module's password): kept only as a salted slow hash
// of the text set, in the form of the knowledge base's author's lock, so
// neither the module nor its file holds the secret. A text stored plainly by
// an older file is still accepted and hashed once read. The value shown is a
// mask.
class TKvRuntimeSecretProperty : public TKvRuntimeProperty {
public:
    using TKvRuntimeProperty::TKvRuntimeProperty;

    // Stores the hash of aValue; the empty text clears the secret.
    void SetValue(const QString& aValue) override;
    // "******" while a secret is set, else empty.
    QString GetValue() const override;

    // Whether aSecret is the secret held (the empty text when none is).
    bool Matches(const QString& aSecret) const;
    // Hashes a plain value read from an older file.
    void ProtectPlainValue();
};

// The spare properties of one class level of a record: written and read
// like used ones (text, number, version word), so that later versions can
// use them without a format change. Nothing reads their values, so they are
// kept as plain values.
class TKvRuntimeSpares {
public:
    explicit TKvRuntimeSpares(int aCount) : fSpares(static_cast<std::size_t>(aCount)) {}

    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);

private:
    struct TSpare {
        QString value;
        double valueX = 0;
    };
    std::vector<TSpare> fSpares;
};

using TKvRuntimePropertyList = TZorvObjectList<TKvRuntimeProperty>;
using TKvRuntimeBossObjectList = TZorvObjectList<TKvRuntimeBossObject>;

class TKvRuntimeBossObject : public TKvRuntimeObject {
public:
    // aModule is the module the object belongs to; the module passes none
    // and sets itself afterwards.
    explicit TKvRuntimeBossObject(TKvRuntimeModule* aModule);
    ~TKvRuntimeBossObject() override;

    // The identity, a GUID text made (and the module marked dirty) on first use.
    QString GetID();
    void SetExcluded(bool anExcluded) { fExcluded = anExcluded; }
    bool IsExcluded() const { return fExcluded; }
    TKvRuntimeModule* itsModule() const { return fModule; }
    TZorvTextTagDatabase& textTags() const { return *fTextTags; }
    TZorvImageTagDatabase& imageTags() const { return *fImageTags; }
    TKvRuntimeProperty& propTitle() { return fPropTitle; }
    TKvRuntimeProperty& propDescription() { return fPropDescription; }
    TKvRuntimeProperty& propTextTags() { return fPropTextTags; }
    TKvRuntimeProperty& propImageTags() { return fPropImageTags; }

    QString Title() const override { return fPropTitle.GetValue(); }
    QString Description() const override { return fPropDescription.GetValue(); }

    // The properties a host editor lists, in display order; GetProp raises
    // EArgumentOutOfRangeException for an index outside.
    int PropCount() const { return fProperties.Count(); }
    TKvRuntimeProperty* GetProp(int anIndex) const { return fProperties[anIndex]; }

    // The boss-object part of a record. Writing gives the object its id first.
    virtual void SaveToStream(TStream& aStream);
    virtual void LoadFromStream(TStream& aStream);
    virtual void LoadSessionData(TZorvMemIniFile&) {}
    virtual void SaveSessionData(TZorvMemIniFile&) {}
    virtual void SetDirty();
    // This object when its id is anID exactly; none otherwise.
    virtual TKvRuntimeBossObject* FindBossObjectByID(const QString& anID);

    // A new GUID text: braces around 32 upper-case hexadecimal digits
    // grouped 8-4-4-4-12.
    static QString NewGuidText();

protected:
    void AddToEditorList(TKvRuntimeProperty& aProperty) { fProperties.Add(&aProperty); }
    void InsertInEditorList(int anIndex, TKvRuntimeProperty& aProperty) { fProperties.Insert(anIndex, &aProperty); }

    TKvRuntimeModule* fModule;

private:
    QString fID;
    bool fExcluded = false;
    std::unique_ptr<TZorvTextTagDatabase> fTextTags;
    std::unique_ptr<TZorvImageTagDatabase> fImageTags;
    TKvRuntimePropertyList fProperties{false};
    TKvRuntimeProperty fPropTextTags{this, pnTextTagDatabase, rvtTextTagDb};
    TKvRuntimeProperty fPropImageTags{this, pnImageTagDatabase, rvtImageTagDb};
    TKvRuntimeProperty fPropTitle{this, pnTitle, rvtString};
    TKvRuntimeProperty fPropDescription{this, pnDescription, rvtString};
    TKvRuntimeSpares fSpares{10};
};
