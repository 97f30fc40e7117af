/*
 * Turns the answers of a knowledge base's data topics into ini text and back, keeps the user's
 * ignore flags in a second ini text, compares two such texts section by section, and builds the
 * report sent to the data server. DataType picks, from a topic's current value, the datatype
 * number that GetSessionData writes and the valueX form that goes with it. SetSessionData reads
 * every topic's section into a TRestore before any topic is touched, and only then applies them in
 * order. Every text goes through TZorvMemIniFile, with one section per topic named by the topic.
 */
#include "app/uKVEng_SessionData.h"

#include "app/KvAnswer.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvMathUtils.h"

#include <QDateTime>
#include <cmath>
#include <vector>

namespace {

// The numbers written under the datatype key. readRestore maps them back, and any other number
// leaves the topic's value as it is.
enum TDataType { dtText = 0, dtLogical = 1, dtWhole = 2, dtFraction = 3 };

// What restoring does to one topic, read before anything is changed.
struct TRestore {
    // clear is the default when the section has no value text. keep comes from an unknown datatype
    // and changes only the skipped flag.
    enum TAction { clear, setText, setLogical, setNumber, keep };
    DSimpleVarNode* topic;
    bool skipped;
    TAction action;
    QString text;
    bool logicalValue = false;
    double numberValue = 0;
};

// A topic the text does not name reads as not skipped with no value, so it is un-skipped and
// cleared. The datatype is looked at only when the value text is non-empty: datatype 2 with valueX
// 3 gives setNumber with 3. The value text itself is used only for text answers and for logical
// answers, where it becomes the choice's text.
TRestore readRestore(const TZorvMemIniFile& anIni, DSimpleVarNode* aTopic)
{
    const QString section = aTopic->GetName();
    TRestore restore{aTopic, anIni.ReadBool(section, QStringLiteral("skipped"), false), TRestore::clear, {}};
    restore.text = anIni.ReadString(section, QStringLiteral("value"), QString());
    if (restore.text.isEmpty())
        return restore;
    switch (anIni.ReadInteger(section, QStringLiteral("datatype"), dtText)) {
    case dtText: restore.action = TRestore::setText; break;
    case dtLogical:
        restore.action = TRestore::setLogical;
        restore.logicalValue = anIni.ReadBool(section, QStringLiteral("valueX"), false);
        break;
    case dtWhole:
    case dtFraction:
        restore.action = TRestore::setNumber;
        restore.numberValue = anIni.ReadFloat(section, QStringLiteral("valueX"), 0);
        break;
    default: restore.action = TRestore::keep;
    }
    return restore;
}

// A restored answer equal to one of the topic's choices becomes that choice,
// as the same answer typed would: it is shown as chosen and follows the
// language.
void apply(const TRestore& aRestore)
{
    DSimpleVarNode* topic = aRestore.topic;
    // The skipped flag is set for every action, keep included, before the value changes.
    topic->SetSkipped(aRestore.skipped);
    switch (aRestore.action) {
    case TRestore::clear: topic->ClearValue(); break;
    case TRestore::setText:
        TKvAnswer::Set(*topic, DChoiceItem(aRestore.text, QString(), QString(), false, KV_ArgumentOperators::EQ, false));
        break;
    case TRestore::setLogical:
        TKvAnswer::Set(*topic,
                       DChoiceItem(aRestore.logicalValue, aRestore.text, QString(), QString(), KV_ArgumentOperators::EQ));
        break;
    case TRestore::setNumber:
        TKvAnswer::Set(*topic, DChoiceItem(aRestore.numberValue, QString(), QString(), KV_ArgumentOperators::EQ));
        break;
    case TRestore::keep: break;
    }
}

}  // namespace

// A topic with no value still gets 3 when it is always numeric, so its datatype does not depend on
// whether it was answered. A float counts as whole when rounding leaves it unchanged: 3.0 gives 2
// and 2.5 gives 3. NaN never equals itself, so it gives 3.
int TKvSessionData::DataType(const DSimpleVarNode& aTopic)
{
    const DChoiceItem* value = aTopic.GetValue();
    if (!value)
        return aTopic.AlwaysNumeric() ? dtFraction : dtText;
    switch (value->Origin()) {
    case KV_OriginFlags::org_logical: return dtLogical;
    case KV_OriginFlags::org_float: {
        const double number = value->AsFloat();
        return std::nearbyint(number) == number ? dtWhole : dtFraction;
    }
    default: return dtText;
    }
}

QString TKvSessionData::GetSessionData(DKnowledgeBase& aKB)
{
    TZorvMemIniFile ini;
    for (int i = 0; i < aKB.VarCount(); ++i) {
        DSimpleVarNode* topic = aKB.GetVar(i);
        const QString section = topic->GetName();
        const int dataType = DataType(*topic);
        // Every topic gets id, skipped and datatype even without an answer. value and valueX are
        // written only when there is an answer, and a text answer has no valueX.
        ini.WriteString(section, QStringLiteral("id"), QString::number(topic->GetID()));
        ini.WriteString(section, QStringLiteral("skipped"), topic->Skipped() ? QStringLiteral("1") : QStringLiteral("0"));
        ini.WriteString(section, QStringLiteral("datatype"), QString::number(dataType));
        const DChoiceItem* value = topic->GetValue();
        if (!value)
            continue;
        ini.WriteString(section, QStringLiteral("value"), value->AsString());
        if (dataType == dtLogical)
            ini.WriteString(section, QStringLiteral("valueX"), value->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (dataType == dtWhole || dataType == dtFraction)
            ini.WriteString(section, QStringLiteral("valueX"), TZorvMathUtils::FloatToStr(value->AsFloat()));
    }
    return ini.AsString();
}

void TKvSessionData::SetSessionData(DKnowledgeBase& aKB, const QString& s)
{
    TZorvMemIniFile ini;
    ini.SetAsString(s);
    std::vector<TRestore> restores;
    restores.reserve(static_cast<std::size_t>(aKB.VarCount()));
    // All sections are read before any topic changes, so a read that throws leaves the knowledge
    // base as it was.
    for (int i = 0; i < aKB.VarCount(); ++i)
        restores.push_back(readRestore(ini, aKB.GetVar(i)));
    // The batch lives across every apply and ends after the last one.
    const TUpdateBatch batch;
    for (const TRestore& restore : restores)
        apply(restore);
}

// The section names of both texts are joined, so a section found in only one of them has no lines
// on the other side and counts as changed. A name listed in both lands once in the set. Sections
// are compared line by line in order, so any key that differs marks the topic.
QSet<QString> TKvSessionData::TopicsChanged(const QString& aBefore, const QString& anAfter)
{
    TZorvMemIniFile before;
    before.SetAsString(aBefore);
    TZorvMemIniFile after;
    after.SetAsString(anAfter);
    QStringList names;
    before.ReadSections(names);
    QStringList afterNames;
    after.ReadSections(afterNames);
    names += afterNames;
    QSet<QString> changed;
    for (const QString& name : names) {
        QStringList beforeLines;
        before.ReadSectionValues(name, beforeLines);
        QStringList afterLines;
        after.ReadSectionValues(name, afterLines);
        if (beforeLines != afterLines)
            changed.insert(name);
    }
    return changed;
}

QString TKvSessionData::GetIgnoredTopics(DKnowledgeBase& aKB)
{
    TZorvMemIniFile ini;
    for (int i = 0; i < aKB.VarCount(); ++i) {
        DSimpleVarNode* topic = aKB.GetVar(i);
        if (topic->UserIgnore())
            ini.WriteString(topic->GetName(), QStringLiteral("id"), QString::number(topic->GetID()));
    }
    return ini.AsString();
}

void TKvSessionData::SetIgnoredTopics(DKnowledgeBase& aKB, const QString& s)
{
    TZorvMemIniFile ini;
    ini.SetAsString(s);
    for (int i = 0; i < aKB.VarCount(); ++i) {
        DSimpleVarNode* topic = aKB.GetVar(i);
        // A topic is ignored when its section has a non-empty id, which GetIgnoredTopics always
        // writes for each ignored topic.
        topic->SetIgnore(!ini.ReadString(topic->GetName(), QStringLiteral("id"), QString()).isEmpty());
    }
}

QString TKvSessionData::GetPhoneHomeData(DKnowledgeBase* aKB, const QString& aProjectGuid, bool aIgnoreMissingData)
{
    // Each colon of the UTC time becomes the user's time separator.
    QString time = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    time.replace(u':', TFormatSettings::User().TimeSeparator);
    QString report = QStringLiteral("[.]\r\nproject_guid=") + TZorvMemIniFile::EncodedValue(aProjectGuid) +
                     QStringLiteral("\r\nsession_lang=") +
                     DSession::GetCurrentLangCode() + QStringLiteral("\r\nsession_update_time=") + time +
                     QStringLiteral(" UTC\r\n");
    // A null knowledge base stops the loop at once, which leaves only the four header lines.
    for (int i = 0; aKB && i < aKB->VarCount(); ++i) {
        DSimpleVarNode* topic = aKB->GetVar(i);
        // With aIgnoreMissingData, topics without data are left out. Otherwise a topic without a
        // value still gets an empty value line.
        if (aIgnoreMissingData && !topic->HasData())
            continue;
        const DChoiceItem* value = topic->GetValue();
        // The report is an ini text: names and values take its form.
        report += u'[' + TZorvMemIniFile::EncodedSectionName(topic->GetName()) + QStringLiteral("]\r\nid=") +
                  QString::number(topic->GetID()) + QStringLiteral("\r\nvalue=") +
                  (value ? TZorvMemIniFile::EncodedValue(value->AsString()) : QString()) + QStringLiteral("\r\n");
    }
    return report;
}
