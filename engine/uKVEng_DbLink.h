#pragma once
// The data link of a topic, TDbLinkInfo: binds its topic to one field of a
// table (uKVEng_DbSources.h). While bound, every change of the table's
// current record puts the field's value into the topic: a simple variable
// borrows the link's value item as its persistent value; a goal, goal group
// or calculated variable is forced to it. Without a current record the topic
// takes the link's default value, or is cleared. The link also keeps a
// legend and statistics for colouring the rows of its table.
//
// A topic owns its link (made on first use, DBossNode::DbLink); the link
// owns its value item, which the variable only borrows. Tables borrow links.

#include "engine/uKVEng_DbSources.h"
#include "engine/uKVEng_Types.h"
#include "foundation/ZorvColors.h"

#include <QString>
#include <QStringList>
#include <vector>

class DBossNode;
class DChoiceItem;
class TField;

// How the owner takes its value.
enum class TDbLinkInfoValueItemType : quint8 {
    vtBogus,
    vtGroup,
    vtCalc,
    vtGoal,
    vtGlobalString,
    vtGlobalFloat,
    vtString,
    vtFloat,
    vtInt,
    vtBool,
    vtDateTime,
};

// The owner's value, data dissatisfaction, data quality and influence on one row.
struct TShapeInfo {
    double xx = 0;
    double dd = 0;
    double dq = 0;
    double influence = 0;
};

using ZorvStringArray = std::vector<QString>;
using TFieldList = TZorvObjectList<TField>;

class TDbLinkInfo {
public:
    static const QString gDefGoalRenColorsStr;
    static const QString gDefGoalRenBreaksStr;
    static const QString gDefGoalRenLabelsStr;
    static const QString gDefCalcRenColorsStr;
    static const QString gDefCalcRenBreaksStr;
    static const QString gDefCalcRenLabelsStr;

    // Without an owner: a scratch link that only absorbs a record.
    explicit TDbLinkInfo(DBossNode* anOwner);
    // The link its owner would have had since the owner was made, made
    // without touching the owner: for a topic that never used its link.
    static std::unique_ptr<TDbLinkInfo> MakeUnused(DBossNode* anOwner);
    // Leaves the table; frees the item (see Release for the owner's part).
    ~TDbLinkInfo();
    TDbLinkInfo(const TDbLinkInfo&) = delete;
    TDbLinkInfo& operator=(const TDbLinkInfo&) = delete;

    // The teardown of a link going with its topic: the variable's value is
    // cleared before the item goes.
    void Release();
    // Whether the link is exactly as MakeUnused makes it, so it can go.
    bool IsUnused() const;

    void Clear();
    void Init();
    // Puts the table's current record (or the default) into the owner.
    void ApplyValue();
    // Data-link tables are read-only, so the value cannot be written back:
    // raises EDataSetError when there is a record to write to.
    void StoreValue();
    void UpdateField();
    void GuessBestField(const TFieldList& excludeTheseFields);
    static QString CleanupString(const QString& s);

    void SaveToStream(TStream& aStream, const TDbIniPlace* anIni);
    // After the owner's id and name; false when the owner is missing or the
    // table or field the record names cannot be found.
    bool LoadFromStream(const TZorvObjectList<TDbTableInfo>& aTables, TStream* aStream, const TDbIniPlace* anIni);

    bool HasNode() const { return fOwner != nullptr; }
    bool IsValid() const { return fValueItemType != TDbLinkInfoValueItemType::vtBogus; }
    DBossNode* GetOwner() const { return fOwner; }
    DChoiceItem* GetValueItem() const { return fValueItem; }

    TDbTableInfo* table() const { return fTable; }
    void SetTable(TDbTableInfo* aTable);
    TField* field() const { return fField; }
    void SetField(TField* aField);
    TDbTableInfo* dataQualityTable() const { return fDQTable; }
    void SetDQTable(TDbTableInfo* aTable);
    TField* dataQualityField() const { return fDQField; }
    void SetDQField(TField* aField);
    QString GetFieldName() const;
    void SetFieldName(const QString& aName);
    bool isCalc() const { return fIsCalc; }
    bool isGoal() const { return fIsGoal; }
    bool isGroup() const { return fIsGroup; }
    double factor() const { return fFactor; }
    void SetFactor(double x);
    QString GetCValue() const;
    double GetCValueX() const;
    const QString& DefaultValue() const { return fDefaultValue; }
    double DefaultValueX() const { return fDefaultValueX; }
    bool HasDefaultValue() const { return fHasDefaultValue; }
    void SetDefaultValue(const QString& aText);
    bool Dirty() const { return fDirty; }
    void SetDirty(bool aDirtiness);
    QString GetTableName() const;
    QString GetDisplayName() const;
    void SetDisplayName(const QString& aName);
    TDbLinkInfoValueItemType ValueItemType() const { return fValueItemType; }

    // Legend (uKVEng_DbLinkLegend.cpp). Reading answers the default of the
    // link's kind for an empty setting; writing the default stores "".
    QString RenColorsStr() const;
    void SetRenColorsStr(const QString& s);
    QString RenBreaksStr() const;
    void SetRenBreaksStr(const QString& s);
    QString RenLabelsStr() const;
    void SetRenLabelsStr(const QString& s);
    bool LegendDirty() const { return fLegendDirty; }
    // Rebuilds the legend first when it is dirty.
    int nClasses();
    void InitStatsClasses();
    void InitStatsData(int nRows);
    void AddStatsData(int iShape, double weight, double missingDataThreshold);
    void CalcStats();
    quint32 MapColorX(int iShape);
    quint32 MapColorDD(int iShape) const;
    quint32 MapColor(int iShape);

    QString alias;
    bool isResult = false;
    bool isOutlineRoot = false;
    bool hasMapOutline = false;
    bool selected = false;
    double min = 0, max = 0, mean = 0, stdDev = 0, weightSum = 0, ddMean = 0, dqMean = 0, ddSum = 0, dqSum = 0;
    ZorvDoubleArray classes;
    ZorvDoubleArray breaks;
    ZorvColorArray colors;
    ZorvStringArray labels;
    std::vector<TShapeInfo> ShapeInfos;

private:
    TDbLinkInfoValueItemType TypeFor(bool anAlwaysNumeric) const;
    void MakeValueItem();
    // Frees the item; a variable owner's value is cleared first.
    void ReleaseValueItem();
    void Install();
    void ClearOwnerValue();
    // Whether aTable stands on a record and aField has a value there.
    static bool OnRecordOf(const TDbTableInfo* aTable, const TField* aField);
    void ApplyRecord();
    void ApplyDefault();
    int ClassOf(double x) const;
    const QString& DefaultColorsStr() const;
    const QString& DefaultBreaksStr() const;
    const QString& DefaultLabelsStr() const;
    void InitGoalBreaks(int nBreaks);
    void InitValueBreaks(int nBreaks);
    void InitColors(int nBreaks);

    DBossNode* fOwner;
    DChoiceItem* fValueItem = nullptr;
    bool fDirty = false;
    bool fLegendDirty = false;
    bool fIsCalc = false;
    bool fIsGoal = false;
    bool fIsGroup = false;
    TDbTableInfo* fTable = nullptr;
    TDbTableInfo* fDQTable = nullptr;
    TField* fField = nullptr;
    TField* fDQField = nullptr;
    int fnClasses = 0;
    bool fHasDefaultValue = false;
    QString fDefaultValue;
    double fDefaultValueX = 0;
    double fFactor = 0;
    QString fFieldname;
    QString fDisplayName;
    QString fRenColorsStr;
    QString fRenBreaksStr;
    QString fRenLabelsStr;
    double xSum = 0, x2Sum = 0, tMin = 0, tMax = 0;
    TDbLinkInfoValueItemType fValueItemType = TDbLinkInfoValueItemType::vtBogus;
};
