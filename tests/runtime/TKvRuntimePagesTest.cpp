#include "engine/uKVEng_Session.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"

namespace {

class RuntimePages : public TSampleModuleTest {
protected:
    void Tag(const QString& aName, const QString& aText) { module->textTags().SetDefaultTag(aName, aText, QString()); }
};

TEST_F(RuntimePages, TagsExpandInPlaceAndTheirTextsAgain)
{
    Tag(QStringLiteral("a"), QStringLiteral("x<$b />y"));
    Tag(QStringLiteral("b"), QStringLiteral("B"));
    const struct {
        const char* page;
        const char* expanded;
    } pages[] = {
        {"<$a />", "xBy"},
        {"1<$ a/>2<$b/>3", "1xBy2B3"},
        {"<$unknown />!", "!"},
        {"no tags < $ here", "no tags < $ here"},
        // Each "<" before the current ">" asks for one more ">".
        {"1<$db_lookup table=t field=f default=<i>none</i> />2", "1<i>none</i>\r\n2"},
        {"1<$>abc<$b/>2", "1"},
        // A tag too short at the very end stops the expansion there.
        {"<$b/>end<$>", "Bend<$>"},
        {"<$b/>end<$", "Bend<$"},
        {"<$b/>end<$b", "Bend<$b"},
        // A "<$" without its ">" takes the rest as its tag.
        {"keep<$b and the rest", "keep"},
    };
    for (const auto& c : pages)
        EXPECT_EQ(module->ParsePage(QString::fromUtf8(c.page)), QString::fromUtf8(c.expanded)) << c.page;
    EXPECT_EQ(module->ProcessPageTag(QStringLiteral("a")), QStringLiteral("xBy"));
    EXPECT_EQ(module->GetTagText(QStringLiteral("a")), QStringLiteral("x<$b />y"));
}

TEST_F(RuntimePages, AVariableWinsAndIsInsertedEncodedWithoutExpansion)
{
    Tag(QStringLiteral("who"), QStringLiteral("the tag"));
    Tag(QStringLiteral("b"), QStringLiteral("B"));
    module->SetSessionVariableAsString(QStringLiteral("who"), QStringLiteral("<$b /> & \"<script>\""));
    EXPECT_EQ(module->ParsePage(QStringLiteral("[<$who />]")),
              QStringLiteral("[&lt;$b /&gt; &amp; &quot;&lt;script&gt;&quot;]"));
    EXPECT_EQ(module->GetTagText(QStringLiteral("who")), QStringLiteral("<$b /> & \"<script>\""));
    // The whole tag text names the variable, attributes and all.
    module->SetSessionVariableAsString(QStringLiteral("db_lookup table=t field=f default=<i>none</i>"),
                                       QStringLiteral("looked up"));
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$db_lookup table=t field=f default=<i>none</i> />")),
              QStringLiteral("looked up"));
    // The environment does not answer tags.
    qputenv("KVRT_PAGE_TAG", "from outside");
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$KVRT_PAGE_TAG />")), QString());
    qunsetenv("KVRT_PAGE_TAG");
}

TEST_F(RuntimePages, TheCurrentItemSectionModuleAndCoreTagsAnswerInThatOrder)
{
    auto* section = new TKvRuntimeMsgSection(module.get());
    module->SetSection(0, section);
    auto* item = new TKvRuntimeMessageItem(section);
    section->SetItem(0, item);
    module->coreTags().SetDefaultTag(QStringLiteral("t"), QStringLiteral("core"), QString());
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("core"));
    Tag(QStringLiteral("t"), QStringLiteral("module"));
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("module"));
    section->textTags().SetDefaultTag(QStringLiteral("t"), QStringLiteral("section"), QString());
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("module")) << "no current section";
    module->MakeCurrent(item);
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("section"));
    item->textTags().SetDefaultTag(QStringLiteral("t"), QStringLiteral("item"), QString());
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("item"));
    item->textTags().SetTag(QStringLiteral("t"), QStringLiteral("DE"), QStringLiteral("Eintrag"), QString());
    DSession::SetCurrentLangCode(QStringLiteral("de"));
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("Eintrag"));
    // An empty text answers too.
    Tag(QStringLiteral("empty"), QString());
    module->coreTags().SetDefaultTag(QStringLiteral("empty"), QStringLiteral("core"), QString());
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$empty />")), QString());
}

TEST_F(RuntimePages, ATagThatLeadsBackToItselfEndsWithinTheBounds)
{
    Tag(QStringLiteral("self"), QStringLiteral("[<$self />]"));
    const QString nested = module->ParsePage(QStringLiteral("<$self />"));
    EXPECT_EQ(nested.count(u'['), TKvRuntimeModule::kMaxTagDepth);
    EXPECT_EQ(nested.count(u']'), TKvRuntimeModule::kMaxTagDepth);

    Tag(QStringLiteral("twice"), QStringLiteral("<$twice /><$twice />x"));
    const QString doubled = module->ParsePage(QStringLiteral("<$twice />"));
    EXPECT_LE(doubled.size(), TKvRuntimeModule::kMaxTagExpansions);

    Tag(QStringLiteral("large"), QString(100000, u'x') + QStringLiteral("<$large /><$large />"));
    const QString large = module->ParsePage(QStringLiteral("<$large />"));
    EXPECT_LE(large.size(), TKvRuntimeModule::kMaxExpandedText + 100000);

    // Each page starts afresh.
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$self />")), nested);
    // Through a section's content, the bound holds across the nested calls.
    auto* summary = new TKvRuntimeSummarySection(module.get());
    module->SetSection(0, summary);
    auto* row = new TKvRuntimeSummaryItem(summary, sample.outcome);
    summary->SetItem(0, row);
    row->propContent().SetValue(QStringLiteral("loop"));
    Tag(QStringLiteral("loop"), QStringLiteral("<$loop />"));
    Answer(sample.score, 50);
    EXPECT_EQ(summary->BuildContent(), QStringLiteral("<table class=\"summary_section\">\r\n<tr><td>\r\n\r\n"
                                                      "</td></tr>\r\n</table>\r\n"));
}

}  // namespace
