#pragma once
// A hierarchical object that carries documentation: multi-language RTF
// documents found by key (the title of their default version) and one
// hyperlink. Every node, every topic and the knowledge base is one.
//
// The object owns its documents.

#include "engine/core/DHierarchicalObject.h"
#include "foundation/ZorvGenericLists.h"
#include "foundation/ZorvTranslatedText.h"

#include <QStringList>
#include <memory>

class TStream;

class DDocuObject : public DHierarchicalObject {
public:
    DDocuObject();
    ~DDocuObject() override;

    qint32 ClassID() const override;
    QString GetName() const override { return QString(); }
    QString GetDisplayName() const override { return QString(); }

    virtual void SetName(const QString& aName);
    virtual void CollectDocNames(QStringList& aList) const;
    virtual void ReadBin(TStream& aStream);
    virtual void WriteBin(TStream& aStream) const;

    void SetHyperlink(const QString& aLink);
    const QString& GetHyperLink() const;
    bool HasHyperLink() const { return !GetHyperLink().isEmpty(); }

    // The document of aKey, made when missing, with the version for aLang
    // (the default for an empty aLang) given aTitle (aKey when empty) and
    // aText; the whole of aRtfStream, when given, becomes its RTF.
    TZorvTranslatedRtfDocItem* SetDoc(const QString& aKey, const QString& aTitle, const QString& aText,
                                      const QString& aLang, TStream* aRtfStream = nullptr, qint32 aFlags = 0);
    // Null without documents; raises for an index outside an existing list.
    TZorvTranslatedRtfDocItem* GetDoc(int anIndex) const;
    // The first document whose key matches aName, ASCII letters compared
    // without case.
    TZorvTranslatedRtfDocItem* GetDoc(const QString& aName) const;
    bool HasDoc(const QString& aName) const { return GetDoc(aName) != nullptr; }
    QString GetDocName(int anIndex) const;
    QString GetTextOnlyDoc(const QString& aName) const;
    int DocCount() const { return fDocumentation ? fDocumentation->docs.Count() : 0; }
    void DeleteDoc(const QString& aName);
    void DeleteDocs();

private:
    // Most nodes carry neither documents nor a link, so both live apart and
    // only while there is one.
    struct TDocumentation {
        QString link;
        TZorvObjectList<TZorvTranslatedRtfDocItem> docs{true};
    };
    TDocumentation& Documentation();
    // Drops the documentation once it holds nothing.
    void Tidy();

    std::unique_ptr<TDocumentation> fDocumentation;
};
