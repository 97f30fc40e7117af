/*
 * Tests runtime properties and boss objects: how property names and hints map to translation keys,
 * how numbers are read and rounded, when an owner is told of a change, how each value type is
 * displayed, the stream record layout and its version check, how secrets are hashed, how topics
 * are bound by id, GUID ids, and reading older boss-object records. TCounted is an owner outside
 * any module that counts SetDirty calls, so a test can see exactly which writes report a change.
 * saved serialises a property to bytes for size and field checks.
 */
#include "engine/uKVEng_Security.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"
#include "runtime/TKvRuntimeObject.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/Oracle.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// A boss object outside any module that counts the changes its properties report.
class TCounted : public TKvRuntimeBossObject {
public:
    // No module is passed, so the properties tested with this owner touch no runtime module.
    TCounted() : TKvRuntimeBossObject(nullptr) {}
    void SetDirty() override { ++dirt; }
    int dirt = 0;
};

// The property's record is written to memory and its bytes returned, so tests can check the
// record's size and decode its fields.
QByteArray saved(const TKvRuntimeProperty& aProperty)
{
    TMemoryStream stream;
    aProperty.SaveToStream(stream);
    return stream.Data();
}

class RuntimeProperty : public TRuntimeTest {};
class RuntimeBossObject : public TSampleModuleTest {};

TEST_F(RuntimeProperty, NamesAndHintsAreTheirKeysTranslated)
{
    TCounted owner;
    const struct {
        TKvRuntimePropertyNameType name;
        const char* title;
    } names[] = {{pnNone, ""}, {pnAntiContentTag, "strAntiContentTag"}, {pnUserItemInput, "strUserItemInput"},
                 {pnSessionDataIsRestored, "strSessionDataIsRestored"}, {pnLast, ""}};
    // pnNone and pnLast sit at both ends of the name range and read as empty. Every name in
    // between reads as its translation key, untranslated here, for both the title and the
    // description.
    for (const auto& c : names) {
        const TKvRuntimeProperty property(&owner, c.name, rvtString);
        EXPECT_EQ(property.Title(), QString::fromLatin1(c.title)) << c.title;
        EXPECT_EQ(property.Description(), QString::fromLatin1(c.title)) << c.title;
    }
    // Hint texts follow the same rule: the ends of the range give empty text, the others their
    // keys.
    EXPECT_EQ(KvRuntimeHintTexts(htNone), QString());
    EXPECT_EQ(KvRuntimeHintTexts(htDataSectionDescription), QStringLiteral("strDataSectionDescription"));
    EXPECT_EQ(KvRuntimeHintTexts(htSummarySectionDescription), QStringLiteral("strSummarySectionDescription"));
    EXPECT_EQ(KvRuntimeHintTexts(htLast), QString());
}

TEST_F(RuntimeProperty, AsIntegerReadsTheNumberTextFirstAndRoundsHalfToEven)
{
    TCounted owner;
    const struct {
        const char* text;
        double valueX;
        qint32 expected;
    } cases[] = {{"2.5", 0, 2},
                 {"3.5", 0, 4},
                 {" 7 ", 1, 7},
                 {"", 7.5, 8},
                 {"", 6.5, 6},
                 {"words", -2.5, -2},
                 {"", 1e300, std::numeric_limits<qint32>::max()},
                 {"", -1e300, std::numeric_limits<qint32>::min()},
                 {"", std::nan(""), 0}};
    // The float is set before the text, so both are present. Text that parses as a number, even
    // with spaces around it, wins; otherwise the float is used. Halves round to even (2.5 gives 2,
    // 3.5 gives 4, 7.5 gives 8, -2.5 gives -2), values beyond the qint32 range clamp to its ends,
    // and NaN reads as 0.
    for (const auto& c : cases) {
        TKvRuntimeProperty property(&owner, pnNone, rvtInteger);
        property.SetAsFloat(c.valueX);
        property.SetValue(QString::fromLatin1(c.text));
        EXPECT_EQ(property.AsInteger(), c.expected) << c.text << " " << c.valueX;
    }
}

TEST_F(RuntimeProperty, ANumberWrittenIsReadBackEvenOverANumberText)
{
    TCounted owner;
    TKvRuntimeProperty number(&owner, pnMinValue, rvtString);
    number.SetValue(QStringLiteral("10"));
    // After a number is written, the older number text "10" no longer decides AsInteger.
    number.SetAsInteger(3);
    EXPECT_EQ(number.AsInteger(), 3);
    number.SetAsFloat(0.25);
    EXPECT_EQ(number.AsFloat(), 0.25);
    TKvRuntimeProperty text(&owner, pnMinValue, rvtString);
    text.SetAsFloat(4);
    // Writing a number over empty text leaves the text empty, while AsFloat still returns the
    // number.
    EXPECT_EQ(text.Value(), QString()) << "an empty text stays empty";
    EXPECT_EQ(text.AsFloat(), 4);
}

TEST_F(RuntimeProperty, OnlyAChangeTellsTheOwner)
{
    TCounted owner;
    TKvRuntimeProperty flag(&owner, pnHiddenWhenHasData, rvtBoolean);
    // Writing the same value a second time is no change, so SetDirty runs once for the two writes.
    flag.SetAsBoolean(true);
    flag.SetAsBoolean(true);
    EXPECT_EQ(owner.dirt, 1);
    TKvRuntimeProperty text(&owner, pnCaption, rvtString);
    text.SetValue(QStringLiteral("a"));
    text.SetValue(QStringLiteral("a"));
    // "A" differs from "a", so three text writes count two changes, which added to the flag's one
    // gives three.
    text.SetValue(QStringLiteral("A"));
    EXPECT_EQ(owner.dirt, 3) << "texts compare with case";
}

TEST_F(RuntimeProperty, EachTypeShowsItsValue)
{
    TCounted owner;
    // The owner's single default tag gives the tag-database type something to show: a count of 1
    // in braces.
    owner.textTags().SetDefaultTag(QStringLiteral("a"), QStringLiteral("A"), QString());
    const auto shown = [&owner](TKvRuntimeValueType aType, const QString& aText, double aNumber) {
        TKvRuntimeProperty property(&owner, pnNone, aType);
        property.SetValue(aText);
        property.SetAsFloat(aNumber);
        // The text is set first and then the number, so each type displays from whichever of the
        // two it uses.
        return property.GetValue();
    };
    // String shows the text; integer rounds half to even; boolean shows a ticked or empty ballot
    // box; the enumerated types show translation keys, empty when out of range; a topic property
    // with no topic shows empty.
    EXPECT_EQ(shown(rvtNone, "x", 1), QString());
    EXPECT_EQ(shown(rvtString, "x", 1), QStringLiteral("x"));
    EXPECT_EQ(shown(rvtInteger, "", 2.5), QStringLiteral("2"));
    EXPECT_EQ(shown(rvtBoolean, "", 1), QStringLiteral("\u2611"));
    EXPECT_EQ(shown(rvtBoolean, "", 0), QStringLiteral("\u2610"));
    EXPECT_EQ(shown(rvtDataType, "", 1), QStringLiteral("strBoolean"));
    EXPECT_EQ(shown(rvtDataType, "", 4), QString());
    EXPECT_EQ(shown(rvtSortOrder, "", 4), QStringLiteral("strDataNeedsDescending"));
    EXPECT_EQ(shown(rvtDataSortMethod, "", 1), QStringLiteral("strMostInfluential"));
    EXPECT_EQ(shown(rvtSessionRestore, "", 3), QStringLiteral("strAlways"));
    EXPECT_EQ(shown(rvtPhoneHomeAction, "", -1), QString());
    EXPECT_EQ(shown(rvtTextTagDb, "", 0), QStringLiteral("{1}"));
    EXPECT_EQ(shown(rvtTopic, "", 0), QString());
}

TEST_F(RuntimeProperty, AnEmptyPropertyRecordIsSixteenBytes)
{
    TCounted owner;
    const TKvRuntimeProperty empty(&owner, pnNone, rvtNone);
    // The record is the text, the float and a version word; the empty property's record takes 16
    // bytes.
    EXPECT_EQ(saved(empty).size(), 16);
    EXPECT_EQ(DecodeRecord(saved(empty), QStringLiteral("S d i *")), QStringList({"0.0", "0", "end"}));
    TKvRuntimeProperty set(&owner, pnCaption, rvtString);
    set.SetValue(QStringLiteral("Caption"));
    set.SetAsFloat(-0.5);
    // The set property's record decodes to its text and float, with version 0.
    EXPECT_EQ(DecodeRecord(saved(set), QStringLiteral("S d i *")), QStringList({"Caption", "-0.5", "0", "end"}));
}

TEST_F(RuntimeProperty, AReadVersionAboveZeroIsRefused)
{
    TCounted owner;
    TMemoryStream stream;
    // The record is built by hand with version word 1 so the load has to refuse it, and the error
    // names the loader.
    stream.WriteString(QString());
    stream.WriteDouble(0);
    stream.WriteInt(1);
    stream.Rewind();
    TKvRuntimeProperty property(&owner, pnNone, rvtNone);
    try {
        property.LoadFromStream(stream);
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TKvRuntimeProperty.LoadFromStream"))) << e.what();
    }
}

TEST_F(RuntimeProperty, ASecretIsKeptOnlyAsASaltedHash)
{
    TCounted owner;
    TKvRuntimeSecretProperty secret(&owner, pnRuntimePassword, rvtString);
    // The stored value is a lock, not the plain text, and the display masks it with six stars.
    secret.SetValue(QStringLiteral("open sesame"));
    EXPECT_TRUE(TSecurityKey::IsLock(secret.Value()));
    EXPECT_FALSE(secret.Value().contains(QStringLiteral("open")));
    EXPECT_EQ(secret.GetValue(), QStringLiteral("******"));
    EXPECT_TRUE(secret.Matches(QStringLiteral("open sesame")));
    // Matching is case-sensitive.
    EXPECT_FALSE(secret.Matches(QStringLiteral("Open sesame")));
    const int dirt = owner.dirt;
    // Setting the same secret again reports no change, even though the stored value is a salted
    // hash rather than the text.
    secret.SetValue(QStringLiteral("open sesame"));
    EXPECT_EQ(owner.dirt, dirt) << "the same secret again is no change";

    // An older file stored the secret plainly: it still opens, hashed once read.
    TMemoryStream plain;
    // An older record stores the secret in plain text with version 0; once loaded,
    // ProtectPlainValue turns it into a lock that still matches the old text.
    plain.WriteString(QStringLiteral("old secret"));
    plain.WriteDouble(0);
    plain.WriteInt(0);
    plain.Rewind();
    secret.LoadFromStream(plain);
    secret.ProtectPlainValue();
    EXPECT_TRUE(TSecurityKey::IsLock(secret.Value()));
    EXPECT_TRUE(secret.Matches(QStringLiteral("old secret")));
    // Clearing the secret leaves an empty value, and the display is then empty instead of stars.
    secret.SetValue(QString());
    EXPECT_EQ(secret.Value(), QString());
    EXPECT_EQ(secret.GetValue(), QString());
}

TEST_F(RuntimeBossObject, ATopicPropertyReadsNoneOnceItsTopicLeftTheKnowledgeBase)
{
    TKvRuntimeProperty topic(module.get(), pnControllingTopic, rvtTopic);
    // A topic property keeps the topic's id in ValueX; with no topic, ValueX is -1.
    topic.SetTopic(sample.outcome);
    EXPECT_EQ(topic.GetTopic(), sample.outcome);
    EXPECT_EQ(topic.ValueX(), sample.outcome->GetID());

    // Read back with its type: the id binds the topic again; -1 binds none.
    TMemoryStream stream;
    // Two records go into one stream, the first holding the id and the second -1, so two loads in
    // a row bind the topic and then none.
    topic.SaveToStream(stream);
    topic.SetTopic(nullptr);
    EXPECT_EQ(topic.ValueX(), -1);
    topic.SaveToStream(stream);
    stream.Rewind();
    TKvRuntimeProperty reread(module.get(), pnControllingTopic, rvtTopic);
    reread.LoadFromStream(stream);
    EXPECT_EQ(reread.GetTopic(), sample.outcome);
    reread.LoadFromStream(stream);
    EXPECT_EQ(reread.GetTopic(), nullptr);

    // A topic removed (which frees it), and another made in its place: none.
    reread.SetTopic(sample.name);
    // The id is noted before removal so a new topic can be given the same id.
    const qint32 id = sample.name->GetID();
    ASSERT_TRUE(sample.kb->RemoveTopic(sample.name));
    // After removal the property still reports holding a topic but returns null, and a new topic
    // added under the same id is not bound to it.
    EXPECT_TRUE(reread.HoldsTopic());
    EXPECT_EQ(reread.GetTopic(), nullptr);
    auto* successor = new DSimpleVarNode(sample.kb.get(), QStringLiteral("name"));
    successor->SetID(id);
    ASSERT_TRUE(sample.kb->AddTopic(successor));
    EXPECT_EQ(reread.GetTopic(), nullptr);
}

TEST_F(RuntimeBossObject, TheIdIsAnUpperCaseGuidFoundOnlyAsWritten)
{
    TKvRuntimeMsgSection section(module.get());
    // A new id is an upper-case GUID in braces, the same on every call.
    const QString id = section.GetID();
    static const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(guid.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(section.GetID(), id);
    EXPECT_EQ(section.FindBossObjectByID(id), &section);
    // Lookup by id compares case-sensitively, so the lower-case form finds nothing.
    EXPECT_EQ(section.FindBossObjectByID(id.toLower()), nullptr);
}

TEST_F(RuntimeBossObject, ReadingAnIdMakesAnUntouchedModuleDirty)
{
    DKnowledgeBase empty;
    TKvRuntimeModule clean(&empty);
    ASSERT_FALSE(clean.dirty());
    // Pending notices are cleared first so the change check below sees only what GetID causes.
    DSession::ClearPendingChangeNotices();
    // Reading the id of a module that has none yet creates one, which marks the module dirty and
    // posts a runtime change notice.
    clean.GetID();
    EXPECT_TRUE(clean.dirty());
    EXPECT_TRUE(DSession::HasChange(KV_ChangeType::changed_runtime, &clean));
}

// A boss-object part as an older writer left it: the version word decides
// whether image tags and an id follow.
QByteArray bossPart(qint32 aVersion, const QString& anID)
{
    // The record is text tags with no defaults, no languages, then twelve property records
    // (string, float, int) of which only the first, the title, holds text.
    TMemoryStream stream;
    stream.WriteInt(0);  // text tags: no defaults
    stream.WriteInt(0);  // no languages
    for (int i = 0; i < 12; ++i) {
        stream.WriteString(i == 0 ? QStringLiteral("Old title") : QString());
        stream.WriteDouble(0);
        stream.WriteInt(0);
    }
    // The version word decides what follows: from 1 on, an image tag database holding one 1-by-1
    // picture; from 2 on, the id string; then one more int.
    stream.WriteInt(aVersion);
    if (aVersion >= 1) {
        TZorvImageTagDatabase images;
        QImage dot(1, 1, QImage::Format_RGBA8888);
        dot.fill(Qt::red);
        images.SetDefaultTag(QStringLiteral("dot"), dot, QString());
        images.SaveToStream(stream);
        if (aVersion >= 2)
            stream.WriteString(anID);
        stream.WriteInt(0);
    }
    return stream.Data();
}

TEST_F(RuntimeBossObject, OlderRecordsReadWithoutImageTagsOrId)
{
    const QString storedID = QStringLiteral("{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}");
    const struct {
        qint32 version;
        bool images;
        bool id;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const auto& c : cases) {
        TKvRuntimeMsgSection section(module.get());
        TMemoryStream stream(bossPart(c.version, storedID));
        // Only the boss-object part is loaded, by calling the base class, so the stream holds
        // nothing else.
        section.TKvRuntimeBossObject::LoadFromStream(stream);
        // Every version's record is read to its last byte; the image tags read {1} only from
        // version 1 on, and the stored id is taken only from version 2 on.
        EXPECT_EQ(stream.BytesLeft(), 0) << c.version;
        EXPECT_EQ(section.Title(), QStringLiteral("Old title")) << c.version;
        EXPECT_EQ(section.imageTags().Status(), c.images ? QStringLiteral("{1}") : QStringLiteral("{}")) << c.version;
        EXPECT_EQ(section.GetID() == storedID, c.id) << c.version;
    }
    TKvRuntimeMsgSection section(module.get());
    // Version 3 is above what the reader accepts, so loading raises an error naming the loader.
    TMemoryStream tooNew(bossPart(3, storedID));
    try {
        section.TKvRuntimeBossObject::LoadFromStream(tooNew);
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TKvRuntimeBossObject.LoadFromStream (1)"))) << e.what();
    }
}

}  // namespace
