/*
 * Tests the constant nodes. The fixed constants are e, ERROR, false, pi, true and undetermined.
 * Named constants (DKNode) parse their name as a number or look it up in the owning knowledge
 * base's constant list. Helpers write and read node records under a stream version registered with
 * DSession, and that version decides where a constant's value sits in the record. The tests cover
 * values, qualities, names, dirtiness, registration of names with the knowledge base, and the read
 * errors that nonzero placeholders raise.
 */
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "tests/engine/NodeKindTest.h"
#include "tests/support/Oracle.h"

#include <cstring>
#include <limits>
#include <numbers>

namespace {

class ConstantNodesTest : public TNodeKindTest {
protected:
    // The knowledge base is deleted before the base fixture's teardown; it stays null when
    // EquationInKB was never called, and deleting null does nothing.
    void TearDown() override
    {
        delete fKB;
        TNodeKindTest::TearDown();
    }

    // The equation of a calculated variable in a knowledge base, where named
    // constants find their constant list.
    DNode* EquationInKB()
    {
        // Each call builds a new knowledge base and calculated variable. The topic must be added
        // so that nodes under its equation can reach the knowledge base's constant list.
        fKB = new DKnowledgeBase();
        fCalc = new DCalcedVarNode(fKB, QStringLiteral("calc"));
        EXPECT_TRUE(fKB->AddTopic(fCalc));
        return fCalc->Equation();
    }

    DKnowledgeBase* fKB = nullptr;
    DCalcedVarNode* fCalc = nullptr;
};

// The stream is registered with the version only for the write, so WriteBin uses that version's
// layout; it is unregistered before the bytes are returned.
QByteArray RecordInVersion(const DNode& aNode, qint32 aVersion)
{
    TMemoryStream stream;
    DSession::AddStream(&stream, aVersion);
    aNode.WriteBin(stream);
    DSession::RemoveStream(&stream);
    return stream.Data();
}

// Reads one node record of the given stream version under aParent.
DNode* ReadInVersion(const QByteArray& aRecord, qint32 aVersion, DNode* aParent)
{
    TMemoryStream stream(aRecord);
    DSession::AddStream(&stream, aVersion);
    try {
        // The class id read first picks the kind, and ReadBin then fills it. Both paths unregister
        // the stream, the catch path before it rethrows the read error.
        DNode* node = TCreateNode::CreateNode(stream.ReadInt(), aParent);
        node->ReadBin(stream);
        DSession::RemoveStream(&stream);
        return node;
    } catch (...) {
        DSession::RemoveStream(&stream);
        throw;
    }
}

TNodePtr ReadAloneInVersion(const QByteArray& aRecord, qint32 aVersion)
{
    TMemoryStream stream(aRecord);
    DSession::AddStream(&stream, aVersion);
    // The guard's destructor unregisters the stream whether ReadNode returns or throws, so a
    // failing read leaves no stream registered.
    struct TUnregister {
        TStream* stream;
        ~TUnregister() { DSession::RemoveStream(stream); }
    } unregister{&stream};
    return ReadNode(stream);
}

// Returns the message of a stream read error, or "no failure" when the read succeeds; other
// exceptions pass through.
QString ReadFailure(const QByteArray& aRecord, qint32 aVersion)
{
    try {
        ReadAloneInVersion(aRecord, aVersion);
    } catch (const KalvorinStreamReadException& e) {
        return e.Message();
    }
    return QStringLiteral("no failure");
}

TEST_F(ConstantNodesTest, FixedConstantsAreCleanWithQualityOne)
{
    struct TFixed {
        qint32 id;
        double value;
        QString name;
        bool truthValue;
    };
    // Each fixed kind lists its value, name and whether its output counts as boolean; the three
    // truth constants do, and e, pi and ERROR do not.
    const TFixed kinds[] = {
        {kvE, 2.718281828, QStringLiteral("e"), false},
        {kvERROR, EF, QStringLiteral("ERROR"), false},
        {kvFALSE, -1, QStringLiteral("false"), true},
        {kvPI, 3.141592654, QStringLiteral("\u03C0"), false},
        {kvTRUE, 1, QStringLiteral("true"), true},
        {kvUNDETERMINED, 0, QStringLiteral("undetermined"), true},
    };
    for (const TFixed& kind : kinds) {
        TNodePtr node(TCreateNode::CreateNode(kind.id, nullptr));
        EXPECT_EQ(node->ClassID(), kind.id);
        EXPECT_FALSE(node->Dirty()) << kind.id;
        EXPECT_EQ(node->Value(), kind.value) << kind.id;
        EXPECT_EQ(node->Evaluate(), kind.value) << kind.id;
        EXPECT_EQ(node->GetDataQuality(), 1) << kind.id;
        EXPECT_EQ(node->GetName(), kind.name) << kind.id;
        EXPECT_EQ(node->HasBooleanOutput(), kind.truthValue) << kind.id;
        EXPECT_EQ(node->ShapeCode(), KV_ShapeTypes::KV_VALUE_ROUND_RECT);
        EXPECT_EQ(node->ChildMinimum(), 0);
    }
    // The stored e and pi are ten-digit roundings, not the exact standard constants.
    EXPECT_NE(2.718281828, std::numbers::e);
    EXPECT_NE(3.141592654, std::numbers::pi);
}

TEST_F(ConstantNodesTest, TruthConstantsAreNamedByTheSessionWordsOfTheMoment)
{
    TNodePtr yes(TCreateNode::CreateNode(kvTRUE, nullptr));
    // The word is changed after construction, so GetName must read the session word at call time.
    DSession::gTrueString = QStringLiteral("wahr");
    EXPECT_EQ(yes->GetName(), QStringLiteral("wahr"));
}

TEST_F(ConstantNodesTest, AConstantNeverRecomputes)
{
    TNodePtr sum(TCreateNode::CreateNode(kvADD, nullptr));
    DNode* pi = TCreateNode::CreateNode(kvPI, sum.get());
    // Marking pi changed makes it dirty, yet Evaluate still yields its fixed value, and the sum
    // over it gets quality 1.
    pi->Changed(KV_ChangeType::changed_data);
    EXPECT_TRUE(pi->Dirty());
    EXPECT_EQ(pi->Evaluate(), 3.141592654);
    EXPECT_EQ(sum->Evaluate(), 3.141592654);
    EXPECT_EQ(sum->GetDataQuality(), 1);
}

TEST_F(ConstantNodesTest, NamedConstantsOutsideAKnowledgeBase)
{
    const struct {
        const char* name;
        double value;
        double quality;
    } cases[] = {{"3.5", 3.5, 1}, {"3,5", 3.5, 1}, {"-2e3", -2000, 1}, {"rate", EF, 0}, {"", EF, 0}, {"1e999", EF, 0}};
    for (const auto& c : cases) {
        TNodePtr node(new DKNode(QString::fromUtf8(c.name), nullptr));
        EXPECT_EQ(node->GetName(), QString::fromUtf8(c.name));
        EXPECT_EQ(node->Evaluate(), c.value) << c.name;
        EXPECT_EQ(node->GetDataQuality(), c.quality) << c.name;
        EXPECT_FALSE(node->HasBooleanOutput());
    }
}

TEST_F(ConstantNodesTest, ANamedConstantFollowsItsKnowledgeBasesConstant)
{
    // Creating the node under the equation registers "rate" with the knowledge base, stored as EF,
    // so both the node and the calculated variable read EF, with quality 0.
    auto* node = new DKNode(QStringLiteral("rate"), EquationInKB());
    double stored = 0;
    EXPECT_TRUE(fKB->GetConstant(QStringLiteral("rate"), stored)) << "the name is registered";
    EXPECT_EQ(stored, EF);
    EXPECT_EQ(node->Evaluate(), EF);
    EXPECT_EQ(node->GetDataQuality(), 0);
    EXPECT_EQ(fCalc->Evaluate(), EF);

    // SetConstant reports success and dirties the node, so the calculated variable's next
    // evaluation picks up 2 and the quality rises to 1.
    ASSERT_TRUE(fKB->SetConstant(QStringLiteral("rate"), 2));
    EXPECT_TRUE(node->Dirty()) << "the node is told as a user of the list";
    EXPECT_EQ(fCalc->Evaluate(), 2);
    EXPECT_EQ(node->GetDataQuality(), 1);

    // A value set while nothing is told is still found on the next call.
    DSession::gReading = true;
    fKB->SetConstant(QStringLiteral("rate"), 5);
    DSession::gReading = false;
    EXPECT_EQ(node->Evaluate(), 5);
}

TEST_F(ConstantNodesTest, TheFactorysPlaceholderNameRegistersNoConstant)
{
    DNode* equation = EquationInKB();
    // The factory gives a named constant the name "k" without registering it, so the list stays
    // empty and evaluation gives EF.
    DNode* node = TCreateNode::CreateNode(kvK, equation);
    EXPECT_EQ(node->ClassID(), kvK);
    EXPECT_EQ(node->GetName(), QStringLiteral("k"));
    EXPECT_EQ(fKB->ConstantCount(), 0);
    EXPECT_EQ(node->Evaluate(), EF);

    // Setting the same text through SetName does register it; a numeric name afterwards adds
    // nothing and evaluates as 4.5.
    node->SetName(QStringLiteral("k"));
    EXPECT_EQ(fKB->ConstantCount(), 1) << "a name given on purpose is registered";
    node->SetName(QStringLiteral("4.5"));
    EXPECT_EQ(fKB->ConstantCount(), 1) << "a number is no constant";
    EXPECT_EQ(node->Evaluate(), 4.5);
}

TEST_F(ConstantNodesTest, AFreedNamedConstantLeavesTheListsUsers)
{
    DNode* equation = EquationInKB();
    auto* node = new DKNode(QStringLiteral("rate"), equation);
    // SetConstant must still succeed after the node that registered the name has been unbonded and
    // freed.
    node->UnBond(equation);
    node->Free();
    EXPECT_TRUE(fKB->SetConstant(QStringLiteral("rate"), 2));
}

TEST_F(ConstantNodesTest, FixedConstantRecordsKeepTheValueOnlyInVersionOne)
{
    TNodePtr yes(TCreateNode::CreateNode(kvTRUE, nullptr));
    // In version 3 the record holds no value, only a trailing placeholder int.
    EXPECT_EQ(DecodeRecord(RecordInVersion(*yes, 3), QStringLiteral("i S i i d i i i i *")),
              QStringList({"8005", "0", "0", "1.0", "0", "0", "0", "0", "end"}));

    // Forcing 0.5 shows whether the value travels. Version 1 stores it as the double before the
    // last int and reads it back. Version 3 rebuilds the constant with its constructor's 1.
    yes->ForceValue(0.5);
    const QByteArray legacy = RecordInVersion(*yes, 1);
    EXPECT_EQ(DecodeRecord(legacy, QStringLiteral("i S i i d i i i d i *")),
              QStringList({"8005", "0", "0", "1.0", "0", "0", "0", "0.5", "0", "end"}));
    TNodePtr fromLegacy = ReadAloneInVersion(legacy, 1);
    EXPECT_EQ(fromLegacy->ClassID(), kvTRUE);
    EXPECT_EQ(fromLegacy->Evaluate(), 0.5);

    TNodePtr fromCurrent = ReadAloneInVersion(RecordInVersion(*yes, 3), 3);
    EXPECT_EQ(fromCurrent->Evaluate(), 1) << "later versions keep the constructor's value";
    ExpectEveryPrefixFails(RecordInVersion(*yes, 3));
}

TEST_F(ConstantNodesTest, AStoredValueThatIsNoNumberReadsAsMissing)
{
    TNodePtr pi(TCreateNode::CreateNode(kvPI, nullptr));
    QByteArray legacy = RecordInVersion(*pi, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the version 1 layout only the final int follows the value double, so the double starts 12
    // bytes from the end (8 for the double, 4 for the int). Overwriting it with NaN must read back
    // as EF.
    std::memcpy(legacy.data() + legacy.size() - 12, &nan, sizeof nan);
    EXPECT_EQ(ReadAloneInVersion(legacy, 1)->Evaluate(), EF);
}

TEST_F(ConstantNodesTest, NamedConstantRecordPlacesItsValueByVersion)
{
    auto* node = new DKNode(QStringLiteral("rate"), EquationInKB());
    fKB->SetConstant(QStringLiteral("rate"), 2);
    node->Evaluate();
    // Version 1 puts the value double before a placeholder int and the name; version 3 puts the
    // placeholder int first, then the value, then the name.
    EXPECT_EQ(DecodeRecord(RecordInVersion(*node, 1), QStringLiteral("i S i i d i i i d i S i *")),
              QStringList({"8003", "0", "0", "1.0", "0", "0", "0", "2.0", "0", "rate", "0", "end"}));
    EXPECT_EQ(DecodeRecord(RecordInVersion(*node, 3), QStringLiteral("i S i i d i i i i d S i *")),
              QStringList({"8003", "0", "0", "1.0", "0", "0", "0", "0", "2.0", "rate", "0", "end"}));

    // Every version, version 2 included, must give back the name and the value 2, and must fail on
    // every truncated record.
    for (const qint32 version : {1, 2, 3}) {
        TNodePtr back = ReadAloneInVersion(RecordInVersion(*node, version), version);
        EXPECT_EQ(back->ClassID(), kvK);
        EXPECT_EQ(back->GetName(), QStringLiteral("rate")) << version;
        EXPECT_EQ(back->Value(), 2) << version;
        ExpectEveryPrefixFails(RecordInVersion(*node, version));
    }
}

TEST_F(ConstantNodesTest, ReadingANamedConstantRegistersTheNameItReads)
{
    // The record is written with no knowledge base and read under the equation. Reading registers
    // "growth", so setting that constant reaches the calculated variable.
    TNodePtr named(new DKNode(QStringLiteral("growth"), nullptr));
    const QByteArray record = RecordInVersion(*named, 3);
    DNode* back = ReadInVersion(record, 3, EquationInKB());
    EXPECT_EQ(back->GetName(), QStringLiteral("growth"));
    EXPECT_EQ(fKB->ConstantCount(), 1);
    double stored = 0;
    EXPECT_TRUE(fKB->GetConstant(QStringLiteral("growth"), stored));
    fKB->SetConstant(QStringLiteral("growth"), 1.5);
    EXPECT_EQ(fCalc->Evaluate(), 1.5);
}

TEST_F(ConstantNodesTest, NonZeroPlaceholdersAreRefused)
{
    TNodePtr yes(TCreateNode::CreateNode(kvTRUE, nullptr));
    // WithLastIntSet makes the final placeholder nonzero. The message names the node, the class
    // whose ReadBin found the placeholder, and the placeholder.
    EXPECT_EQ(ReadFailure(WithLastIntSet(RecordInVersion(*yes, 3)), 3),
              QStringLiteral("true is out of sync at DConstantNode::ReadBin place holder."));

    TNodePtr named(new DKNode(QStringLiteral("rate"), nullptr));
    EXPECT_EQ(ReadFailure(WithLastIntSet(RecordInVersion(*named, 3)), 3),
              QStringLiteral("rate is out of sync at DKNode::ReadBin place holder."));

    // The first placeholder of a named constant fails before its name is read.
    QByteArray early = RecordInVersion(*named, 3);
    // This byte lies in the placeholder that DConstantNode::ReadBin reads before the name, so the
    // message still shows the factory name "k".
    early[36] = 1;
    EXPECT_EQ(ReadFailure(early, 3), QStringLiteral("k is out of sync at DConstantNode::ReadBin place holder."));
}

TEST_F(ConstantNodesTest, ARefusedNamedConstantRegistersNothing)
{
    TNodePtr named(new DKNode(QStringLiteral("rate"), nullptr));
    DNode* equation = EquationInKB();
    // The read fails at the last placeholder, after the name was read, and the name read before
    // the failure must not stay registered.
    EXPECT_THROW(ReadInVersion(WithLastIntSet(RecordInVersion(*named, 3)), 3, equation), KalvorinStreamReadException);
    EXPECT_EQ(fKB->ConstantCount(), 0);
}

}  // namespace
