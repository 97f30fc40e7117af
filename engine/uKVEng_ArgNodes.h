#pragma once
// The two kinds of argument. A crisp argument holds operator/value items that
// must all hold (< 5 AND > 2); a fuzzy argument maps the variable's value
// through a piecewise-linear membership curve whose points may name
// constants of the knowledge base.
//
// A crisp argument owns its items; a fuzzy argument borrows the constant
// list it is registered with.

#include "engine/core/DArgNode.h"
#include "engine/core/DLists.h"
#include "foundation/ZorvColors.h"

#include <QStringList>
#include <array>

class DConstantList;

class DCrispArgNode : public DArgNode {
public:
    explicit DCrispArgNode(DNode* aParent);
    // Made from the legacy name form: two conditions joined by " AND ".
    // Raises KalvorinLegacyParseException before anything is made when the
    // name does not parse.
    DCrispArgNode(DNode* aParent, const QString& aName);
    ~DCrispArgNode() override;

    qint32 ClassID() const override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;
    void CompareToVar(double varValue) override;
    void CompareToVar(const DChoiceItem& varValueItem) override;

    void AddOp(DChoiceItem* anOp);
    void Clear();
    int OpCount() const { return fArgItems.Count(); }
    DChoiceItem* GetOp(int anIndex) const { return fArgItems[anIndex]; }
    void MakeName();

    // The operator texts of names, and of the legacy name form.
    static QString opStr(KV_ArgumentOperators anOp);
    static QString opParseStr(KV_ArgumentOperators anOp);

private:
    struct TLegacyCondition {
        KV_ArgumentOperators op;
        QString value;
    };
    DCrispArgNode(DNode* aParent, const std::array<TLegacyCondition, 2>& aConditions);
    static std::array<TLegacyCondition, 2> ParseLegacyName(const QString& aName);

    DChoiceItemList fArgItems;
};

class DFuzzyArgNode : public DArgNode {
public:
    explicit DFuzzyArgNode(DNode* aParent);
    ~DFuzzyArgNode() override;

    qint32 ClassID() const override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;
    void CompareToVar(double varValue) override;
    void CompareToVar(const DChoiceItem& varValueItem) override;

    int PointCount() const { return fNumPoints; }
    int ValidPointCount();
    void GetPoints(ZorvDoubleArray& xs, ZorvDoubleArray& ys);
    bool HasConstants() const { return fConstants != nullptr; }
    // Sets the points' texts (numbers or constant names).
    void SetPoints(const QStringList& xTexts, const QStringList& yTexts);

private:
    void InitConstants();
    void RemoveConstants();
    void DeletePoints();
    void CreatePoints();
    void PreparePoints();
    // Binds to the constants when a point text names one.
    void AdoptPointText(const QString& aText);

    int fNumPoints = 0;
    int fNumValidPoints = 0;
    ZorvDoubleArray x;
    ZorvDoubleArray y;
    QStringList ws_x;
    QStringList ws_y;
    DConstantList* fConstants = nullptr;
};
