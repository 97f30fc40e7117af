#pragma once
// The value item: the value a user, a data link or a script gives a simple
// variable, a predefined choice of a variable, and the operand of an
// argument node, which tests a variable's value against it.
//
// An item holds multi-language choice, hint and reference texts, a number
// (ERROR_FLAG when it has none) with its data quality, and how its value was
// supplied and is to be used. An item bound to a named constant of its
// knowledge base reads its number from the constant each time it is used.
// The item owns its texts; its parent link and constant list are borrowed.

#include "engine/core/DHierarchicalObject.h"
#include "engine/uKVEng_Types.h"
#include "foundation/ZorvTranslatedText.h"

#include <QHash>
#include <QRegularExpression>

class DConstantList;
class TStream;

class DChoiceItem : public DHierarchicalObject {
public:
    DChoiceItem(const QString& aChoice, double aDataQuality, const QString& aHint, const QString& aReference,
                bool isCaseSensitive, KV_ArgumentOperators anOp, bool isConstant);
    DChoiceItem(const QString& aChoice, const QString& aHint, const QString& aReference, bool isCaseSensitive,
                KV_ArgumentOperators anOp, bool isConstant);
    DChoiceItem(double aChoice, double aDataQuality, const QString& aHint, const QString& aReference,
                KV_ArgumentOperators anOp);
    DChoiceItem(double aChoice, const QString& aHint, const QString& aReference, KV_ArgumentOperators anOp);
    DChoiceItem(bool aChoice, double aDataQuality, const QString& aChoiceStr, const QString& aHint,
                const QString& aReference, KV_ArgumentOperators anOp);
    DChoiceItem(bool aChoice, const QString& aChoiceStr, const QString& aHint, const QString& aReference,
                KV_ArgumentOperators anOp);
    // A copy of every field of aChoiceItem, hung under aParent.
    DChoiceItem(const DChoiceItem& aChoiceItem, DNode* aParent);
    // Read from a value-item record, hung under aParent.
    DChoiceItem(TStream& aStream, DNode* aParent);
    ~DChoiceItem() override;

    qint32 ClassID() const override;
    QString GetName() const override { return AsString(); }
    QString GetDisplayName() const override { return GetName(); }

    virtual void WriteBin(TStream& aStream) const;
    virtual void LoadFromStream(TStream& aStream);

    // None of these sends a change notice or changes Use.
    void SetValue(double aValue, double aDataQuality);
    void SetValue(double aValue);
    void SetValue(const QString& aValue, double aDataQuality);
    void SetValue(const QString& aValue);
    void SetValue(bool aValue, double aDataQuality, const QString& aChoiceStr);
    void SetValue(bool aValue, const QString& aChoiceStr);
    void SetDataQuality(double aDataQuality);

    QString AsString() const;
    QString AsStringWithHint() const;
    double AsFloat() const;
    bool AsBoolean() const;
    bool HasValue() const;
    // This item's operator applied to a value: numerically, or to another
    // item by the rules of numbers, logical words and texts.
    bool Compare(double aChoice) const;
    bool Compare(const DChoiceItem& aChoice) const;

    KV_ArgumentOperators Op() const { return fOp; }
    void SetOp(KV_ArgumentOperators anOp) { fOp = anOp; }
    KV_OriginFlags Origin() const { return fOrigin; }
    KV_UseFlags Use() const { return fUse; }
    double DataQuality() const { return fDataQuality; }
    const QString& ConstantName() const;
    // The text that names the item: its constant's name when it is bound,
    // else its choice text.
    QString NameText() const;
    TZorvTranslatedString& Choice() { return fChoice; }
    const TZorvTranslatedString& Choice() const { return fChoice; }
    TZorvTranslatedString& Hint() { return Extras().hint; }
    const TZorvTranslatedString& Hint() const;
    TZorvTranslatedString& Reference() { return Extras().reference; }
    const TZorvTranslatedString& Reference() const;

private:
    DChoiceItem(const QString& aHint, const QString& aReference, KV_ArgumentOperators anOp);
    void SetTextUse(const QString& aChoice, bool isCaseSensitive, bool isConstant);
    void InitConstants();
    // Takes the constant's current value; const readers refresh through it.
    void SetConstantValue() const;
    void ReleaseConstants();
    bool CompareTexts(const DChoiceItem& aChoice) const;
    bool CompareText(QString s, QString t) const;
    bool MatchesRegex(const QString& s, const QString& aPattern) const;

    // What most items leave empty: hint and reference texts, the binding to
    // a constant and compiled patterns, kept apart while any is there.
    struct TItemExtras {
        static void* operator new(std::size_t aBytes) { return TNodeArena::Allocate(aBytes); }
        static void operator delete(void* aMemory, std::size_t aBytes) noexcept { TNodeArena::Release(aMemory, aBytes); }
        TZorvTranslatedString hint;
        TZorvTranslatedString reference;
        QString constant;
        DConstantList* constants = nullptr;
        // Regular expressions compiled once per pattern text.
        QHash<QString, QRegularExpression> regexCache;
    };
    TItemExtras& Extras() const;
    // Keeps hint and reference, read apart, only when either is set.
    void TakeTexts(TZorvTranslatedString& aHint, TZorvTranslatedString& aReference);

    // A bound item refreshes its number and text from its constant whenever
    // it is read, so the readers below may change these.
    mutable TZorvTranslatedString fChoice;
    mutable std::unique_ptr<TItemExtras> fExtras;
    mutable double fDataQuality = 1;
    mutable double fX = ERROR_FLAG;
    mutable KV_OriginFlags fOrigin = KV_OriginFlags::org_unknown;
    KV_UseFlags fUse = KV_UseFlags::use_unknown;
    KV_ArgumentOperators fOp = KV_ArgumentOperators::EQ;
};
