/*
 * Tests the document holder that nodes use for named, translatable documents. An empty holder
 * writes twelve zero bytes and reads back as empty. Lookup folds only ASCII case, and setting a
 * document keeps its other translations and its RTF, while a new default title re-keys it.
 * Deleting by key drops the list with the last document, records round-trip, and a future version
 * is refused. Names are collected once each across a node and its children.
 */
#include "engine/core/DDocuObject.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTranslatedText.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"
#include "tests/support/Oracle.h"

namespace {

class DDocuObjectTest : public TEngineTest {};

TEST_F(DDocuObjectTest, AnEmptyObjectIsTwelveZeroBytes)
{
    DDocuObject object;
    TMemoryStream s;
    object.WriteBin(s);
    EXPECT_EQ(s.Data(), QByteArray(12, '\0'));
    EXPECT_EQ(object.DocCount(), 0);
    // On an empty holder, index 0 gives a null document and an empty name rather than failing.
    EXPECT_EQ(object.GetDoc(0), nullptr);
    EXPECT_EQ(object.GetDocName(0), QString());
    s.Rewind();
    object.ReadBin(s);
    EXPECT_EQ(object.DocCount(), 0);
}

TEST_F(DDocuObjectTest, DocumentsAreFoundByKeyIgnoringAsciiCase)
{
    DDocuObject object;
    object.SetDoc(QStringLiteral("Intro"), QString(), QStringLiteral("text"), QString());
    object.SetDoc(QStringLiteral("\u00C4rger"), QString(), QString(), QString());
    EXPECT_NE(object.GetDoc(QStringLiteral("INTRO")), nullptr);
    EXPECT_EQ(object.GetDoc(QStringLiteral("\u00E4RGER")), nullptr) << "only ASCII letters fold";
    // GetTextOnlyDoc looks up by key ignoring ASCII case and returns the original text set above.
    EXPECT_EQ(object.GetTextOnlyDoc(QStringLiteral("intro")), QStringLiteral("text"));
    EXPECT_EQ(object.DocCount(), 2);
}

TEST_F(DDocuObjectTest, SettingDocumentsKeepsOtherVersionsAndTheRtf)
{
    DDocuObject object;
    TMemoryStream rtf(QByteArray("{\\rtf1 hi}"));
    object.SetDoc(QStringLiteral("Intro"), QString(), QStringLiteral("en"), QString(), &rtf);
    // The second call, with a language code, adds a French translation titled "Titre" and keeps
    // the original text and the RTF given in the first call.
    TZorvTranslatedRtfDocItem* doc = object.SetDoc(QStringLiteral("Intro"), QStringLiteral("Titre"),
                                                   QStringLiteral("fr"), QStringLiteral("fr"));
    EXPECT_EQ(doc->TranslationCount(), 1);
    EXPECT_EQ(doc->Original().Rtf(), QByteArray("{\\rtf1 hi}"));
    EXPECT_EQ(doc->GetTranslation(QStringLiteral("fr")).Title(), QStringLiteral("Titre"));

    // A default title other than the key re-keys the document.
    object.SetDoc(QStringLiteral("Intro"), QStringLiteral("Overview"), QString(), QString());
    EXPECT_EQ(object.GetDoc(QStringLiteral("Intro")), nullptr);
    EXPECT_EQ(object.GetDoc(QStringLiteral("Overview")), doc);
}

TEST_F(DDocuObjectTest, DeletingNoticesAndTheListGoesWithTheLastDocument)
{
    TLeafNode node(nullptr);
    // Deleting from a node with no documents does nothing, and a missing key leaves the count
    // unchanged.
    node.DeleteDoc(QStringLiteral("none"));
    node.SetDoc(QStringLiteral("a"), QString(), QString(), QString());
    node.Evaluate();
    node.DeleteDoc(QStringLiteral("missing"));
    EXPECT_EQ(node.DocCount(), 1);
    // Deletion by key ignores case, and once the last document is gone, index lookup yields null.
    node.DeleteDoc(QStringLiteral("A"));
    EXPECT_EQ(node.DocCount(), 0);
    EXPECT_EQ(node.GetDoc(0), nullptr);
}

TEST_F(DDocuObjectTest, RecordsRoundTripAndRefuseFutureVersions)
{
    DDocuObject object;
    object.SetHyperlink(QStringLiteral("https://example.org"));
    object.SetDoc(QStringLiteral("Intro"), QString(), QStringLiteral("text"), QString());
    TMemoryStream s;
    object.WriteBin(s);
    // The first part decodes as the hyperlink string followed by a document count of one.
    EXPECT_EQ(DecodeRecord(s.Data().left(46), QStringLiteral("S i")),
              (QStringList{"https://example.org", "1"}));
    s.Rewind();
    DDocuObject back;
    back.ReadBin(s);
    EXPECT_EQ(back.GetHyperLink(), QStringLiteral("https://example.org"));
    EXPECT_EQ(back.GetTextOnlyDoc(QStringLiteral("Intro")), QStringLiteral("text"));

    QByteArray future = s.Data();
    // Overwrites the trailing version field of a valid record so ReadBin meets a version it
    // refuses.
    future.replace(future.size() - 4, 4, QByteArray::fromHex("01000000"));
    TMemoryStream f(future);
    try {
        back.ReadBin(f);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ReadVersion out of bounds (1 vs 0) at \"DDocuObject.ReadBin\"."));
    }
}

TEST_F(DDocuObjectTest, DocumentNamesAreCollectedOnce)
{
    TMeanNode top(nullptr);
    auto* child = new TLeafNode(&top);
    top.SetDoc(QStringLiteral("Intro"), QString(), QString(), QString());
    child->SetDoc(QStringLiteral("intro"), QString(), QString(), QString());
    child->SetDoc(QStringLiteral("Details"), QString(), QString(), QString());
    QStringList names;
    top.CollectDocNames(names);
    // "intro" on the child repeats "Intro" up to case, so only the first spelling met, the
    // parent's, is kept, followed by "Details".
    EXPECT_EQ(names, (QStringList{"Intro", "Details"}));
}

}  // namespace
