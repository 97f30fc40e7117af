/*
 * Tests of how the runtime module turns page text into HTML. ParsePage replaces each "<$name />"
 * with a session variable's HTML-encoded value or a text tag's expanded text, within bounds on
 * nesting depth, expansion count and total characters. AdjustInputTagValues fills form fields from
 * session variables, and CurrentPage builds the current section's page and records the hidden
 * commands its forms offer, which PageOffersCommand then checks. GetImageTag looks images up
 * through the current item, section and module. Each test sets tags and variables on the fixture's
 * module before it parses or builds a page.
 */
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStringUtils.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/Oracle.h"

#include <QImage>
#include <random>

namespace {

class RuntimePages : public TSampleModuleTest {
protected:
    // Sets the module-level text tag's default text, the one answered when no text for the session
    // language is set, as the "DE" text in the lookup-order test shows.
    void Tag(const QString& aName, const QString& aText) { module->textTags().SetDefaultTag(aName, aText, QString()); }
};

// A tag's text is parsed again, so "<$a />" gives "x<$b />y" and then "xBy". An unknown tag gives
// the empty text, and a "<" not followed by "$" stays plain text.
TEST_F(RuntimePages, TagsExpandInPlaceAndTheirTextsAgain)
{
    Tag(QStringLiteral("a"), QStringLiteral("x<$b />y"));
    Tag(QStringLiteral("b"), QStringLiteral("B"));
    // Each row pairs a page with its expected expansion. An empty tag "<$>" inside the page cuts
    // the output off before it, while at the very end it is kept as written.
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
    // Streaming the page into the assertion names the failing row.
    for (const auto& c : pages)
        EXPECT_EQ(module->ParsePage(QString::fromUtf8(c.page)), QString::fromUtf8(c.expanded)) << c.page;
    // ProcessPageTag expands one tag by name as fully as ParsePage does, while GetTagText gives
    // the stored text with its tags left unexpanded.
    EXPECT_EQ(module->ProcessPageTag(QStringLiteral("a")), QStringLiteral("xBy"));
    EXPECT_EQ(module->GetTagText(QStringLiteral("a")), QStringLiteral("x<$b />y"));
}

// A session variable answers before a text tag of the same name, and its value is HTML-encoded and
// never scanned for tags.
TEST_F(RuntimePages, AVariableWinsAndIsInsertedEncodedWithoutExpansion)
{
    Tag(QStringLiteral("who"), QStringLiteral("the tag"));
    Tag(QStringLiteral("b"), QStringLiteral("B"));
    // The value holds a tag, an ampersand and quoted markup. The expected page shows the tag
    // encoded but not expanded.
    module->SetSessionVariableAsString(QStringLiteral("who"), QStringLiteral("<$b /> & \"<script>\""));
    EXPECT_EQ(module->ParsePage(QStringLiteral("[<$who />]")),
              QStringLiteral("[&lt;$b /&gt; &amp; &quot;&lt;script&gt;&quot;]"));
    // GetTagText also prefers the variable and returns its raw, unencoded value.
    EXPECT_EQ(module->GetTagText(QStringLiteral("who")), QStringLiteral("<$b /> & \"<script>\""));
    // The whole tag text names the variable, attributes and all.
    module->SetSessionVariableAsString(QStringLiteral("db_lookup table=t field=f default=<i>none</i>"),
                                       QStringLiteral("looked up"));
    // The same page that expanded to "<i>none</i>\r\n" in the previous test now gives the
    // variable's value, since the variable's name is the whole text between "<$" and "/>".
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$db_lookup table=t field=f default=<i>none</i> />")),
              QStringLiteral("looked up"));
    // The environment answers neither tags nor fields.
    qputenv("KVRT_PAGE_TAG", "from outside");
    // The variable is set in the process environment but neither the tag nor the field below sees
    // it.
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$KVRT_PAGE_TAG />")), QString());
    const QString field = QStringLiteral("<input type=\"text\" name=\"KVRT_PAGE_TAG\" />");
    EXPECT_EQ(module->AdjustInputTagValues(field), field);
    // Removing the variable again keeps it from reaching later tests.
    qunsetenv("KVRT_PAGE_TAG");
}

// Text tags are looked up on the current item, then the current section, then the module, then the
// core tags. A section or item that is not current is skipped.
TEST_F(RuntimePages, TheCurrentItemSectionModuleAndCoreTagsAnswerInThatOrder)
{
    auto* section = new TKvRuntimeMsgSection(module.get());
    module->SetSection(0, section);
    auto* item = new TKvRuntimeMessageItem(section);
    section->SetItem(0, item);
    module->coreTags().SetDefaultTag(QStringLiteral("t"), QStringLiteral("core"), QString());
    // Only the core tags know "t" at this point.
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("core"));
    Tag(QStringLiteral("t"), QStringLiteral("module"));
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("module"));
    section->textTags().SetDefaultTag(QStringLiteral("t"), QStringLiteral("section"), QString());
    // The section has its own "t" but is not current yet, so the module's text still answers.
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("module")) << "no current section";
    // Making the item current also makes its section current, since the section's text answers
    // before the item has one.
    module->MakeCurrent(item);
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("section"));
    item->textTags().SetDefaultTag(QStringLiteral("t"), QStringLiteral("item"), QString());
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("item"));
    // A text set under "DE" answers for the session language "de" despite the different case, and
    // it beats the item's default text.
    item->textTags().SetTag(QStringLiteral("t"), QStringLiteral("DE"), QStringLiteral("Eintrag"), QString());
    DSession::SetCurrentLangCode(QStringLiteral("de"));
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$t />")), QStringLiteral("Eintrag"));
    // An empty text answers too.
    Tag(QStringLiteral("empty"), QString());
    module->coreTags().SetDefaultTag(QStringLiteral("empty"), QStringLiteral("core"), QString());
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$empty />")), QString());
}

// Tags that expand to themselves, directly or many times over, still end within the module's
// bounds.
TEST_F(RuntimePages, ATagThatLeadsBackToItselfEndsWithinTheBounds)
{
    // Each level adds one "[" and one "]", so bracket counts equal to kMaxTagDepth mean exactly
    // that many levels expanded.
    Tag(QStringLiteral("self"), QStringLiteral("[<$self />]"));
    const QString nested = module->ParsePage(QStringLiteral("<$self />"));
    EXPECT_EQ(nested.count(u'['), TKvRuntimeModule::kMaxTagDepth);
    EXPECT_EQ(nested.count(u']'), TKvRuntimeModule::kMaxTagDepth);

    // Each level doubles the number of uses, so the count grows exponentially. Each expansion adds
    // at most one "x", so the length cannot pass kMaxTagExpansions.
    Tag(QStringLiteral("twice"), QStringLiteral("<$twice /><$twice />x"));
    const QString doubled = module->ParsePage(QStringLiteral("<$twice />"));
    EXPECT_LE(doubled.size(), TKvRuntimeModule::kMaxTagExpansions);

    // Each expansion adds 100000 characters. The check allows up to one such text beyond
    // kMaxExpandedText.
    Tag(QStringLiteral("large"), QString(100000, u'x') + QStringLiteral("<$large /><$large />"));
    const QString large = module->ParsePage(QStringLiteral("<$large />"));
    EXPECT_LE(large.size(), TKvRuntimeModule::kMaxExpandedText + 100000);

    // Each page starts afresh.
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$self />")), nested);
    // Through a section's content, the bound holds across the nested calls.
    auto* summary = new TKvRuntimeSummarySection(module.get());
    // The summary row's content is the name of a tag that expands to itself, so the loop runs
    // inside BuildContent.
    module->SetSection(0, summary);
    auto* row = new TKvRuntimeSummaryItem(summary, sample.outcome);
    summary->SetItem(0, row);
    row->propContent().SetValue(QStringLiteral("loop"));
    Tag(QStringLiteral("loop"), QStringLiteral("<$loop />"));
    Answer(sample.score, 50);
    // The cell between "<td>\r\n" and "\r\n</td>" stays empty: the looping tag yields nothing, yet
    // the table around it is still built.
    EXPECT_EQ(summary->BuildContent(), QStringLiteral("<table class=\"summary_section\">\r\n<tr><td>\r\n\r\n"
                                                      "</td></tr>\r\n</table>\r\n"));
}

// The character bound counts all the text that tags and variables add to one page. A text that
// would carry the page past it is replaced by the empty text.
TEST_F(RuntimePages, TheCharacterBoundHoldsForThePagesTotalOfTagText)
{
    const qsizetype bound = TKvRuntimeModule::kMaxExpandedText;
    // The value alone exceeds the bound, so only the two brackets remain.
    module->SetSessionVariableAsString(QStringLiteral("big"), QString(9 * 1024 * 1024, u'x'));
    // Sizes and flags only: a failure must not print pages of megabytes.
    EXPECT_EQ(module->ParsePage(QStringLiteral("[<$big />]")).size(), 2) << "one text past the bound";
    // A variable counts as the page shows it, HTML-encoded: six characters
    // for each quotation mark.
    module->SetSessionVariableAsString(QStringLiteral("quotes"), QString(bound - 1, u'"'));
    // bound - 1 quotation marks encode to 6 * (bound - 1) characters, well past the bound, so the
    // variable shows empty.
    EXPECT_EQ(module->ParsePage(QStringLiteral("[<$quotes />]")).size(), 2) << "encoded past the bound";
    module->SetSessionVariableAsString(QStringLiteral("quotes"), QString(bound / 6, u'"'));
    // bound / 6 marks encode to at most bound characters. With a bound of 600, 100 marks give 600
    // characters plus the two brackets.
    EXPECT_EQ(module->ParsePage(QStringLiteral("[<$quotes />]")).size(), bound / 6 * 6 + 2) << "encoded within it";

    // Two uses of third fit, since 2 * (bound / 3 + 1) stays under the bound, but a third use
    // passes it. The result is the two values plus the two "|" separators.
    const qsizetype third = bound / 3 + 1;
    module->SetSessionVariableAsString(QStringLiteral("third"), QString(third, u'y'));
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$third />|<$third />|<$third />")).size(), 2 * third + 2);

    // Text tags and the variables they hold count together: the second
    // tag's text fits, the variable it holds no longer does.
    const QString part = QString(bound * 3 / 10, u'z') + QStringLiteral("<$third />");
    Tag(QStringLiteral("part"), part);
    const QString page = module->ParsePage(QStringLiteral("<$part /><$part />"));
    EXPECT_LE(page.size(), bound);
    EXPECT_TRUE(page == QString(bound * 3 / 10, u'z') + QString(third, u'y') + QString(bound * 3 / 10, u'z'))
        << page.size();
}

// The page a host gets stays within the character bound whatever the
// variables its fields show hold, as a form post sets them: what the fields
// gain counts on from the tag texts that built the page, and a value that
// would carry the page past the bound stands for the empty text, as a tag's
// does.
TEST_F(RuntimePages, TheCurrentPagesFieldsKeepItWithinTheCharacterBound)
{
    const qsizetype bound = TKvRuntimeModule::kMaxExpandedText;
    const QString field = QStringLiteral("<input type=\"text\" name=\"v\" />");
    // Inserting a value before "/>" leaves two spaces before "value=", which this helper matches.
    const auto filled = [](const QString& aValue) {
        return QStringLiteral("<input type=\"text\" name=\"v\"  value=\"") + aValue + QStringLiteral("\" />");
    };
    const QString valued = QStringLiteral("<input type=\"text\" name=\"v\" value=\"kept\" />");
    const QString box = QStringLiteral("<input type=\"checkbox\" name=\"on\" />");
    // Text before aPage that makes it aSize characters long.
    const auto filledTo = [](qsizetype aSize, const QString& aPage) {
        return QString(aSize - aPage.size(), u'z') + aPage;
    };
    // Chosen so that filled(fillsTheRest) is exactly bound characters long.
    const QString fillsTheRest(bound - filled(QString()).size(), u'x');
    const QString millionQuotes(1000000, u'"');
    // Six characters per mark: the million marks show as six million characters.
    const QString encodedQuotes = QStringLiteral("&quot;").repeated(millionQuotes.size());
    // With ten such fields, only the first gets the encoded value, since a second would pass the
    // bound. A value replaced by one too large leaves value="" behind. A value the field already
    // shows, or a box left unticked on a full page, changes nothing.
    const struct {
        const char* what;
        QString page;
        QString value;
        QString shown;
    } cases[] = {
        {"ten fields of a million quotation marks each", field.repeated(10), millionQuotes,
         filled(encodedQuotes) + field.repeated(9)},
        {"a value past the bound on its own", field, QString(9 * 1024 * 1024, u'x'), field},
        {"a value that brings the page to the bound", field, fillsTheRest, filled(fillsTheRest)},
        {"one character more", field, fillsTheRest + u'x', field},
        {"an old value the new one cannot replace", valued, QString(bound, u'x'),
         QStringLiteral("<input type=\"text\" name=\"v\" value=\"\" />")},
        {"a field that shows its value already, on a page at the bound", filledTo(bound, valued),
         QStringLiteral("kept"), filledTo(bound, valued)},
        {"a box to tick on a page at the bound", filledTo(bound, box), QString(), filledTo(bound, box)},
    };
    auto* section = AddSection<TKvRuntimeMsgSection>();
    section->SetItem(0, new TKvRuntimeMessageItem(section));
    // The current section's page is the XHTML_PAGE_MESSAGE tag, which each case replaces before
    // posting.
    module->MakeCurrent(section);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tag(QStringLiteral("XHTML_PAGE_MESSAGE"), c.page);
        // The post sets the variables "on" and "v" from its fields. CurrentPage then shows the
        // page with its fields filled from them.
        ASSERT_TRUE(module->ProcessFormPost({QStringLiteral("action=ok"), QStringLiteral("on=1"), "v=" + c.value}));
        // Sizes and flags only: a failure must not print pages of megabytes.
        const QString page = module->CurrentPage();
        EXPECT_LE(page.size(), bound);
        // The comparison is a flag rather than EXPECT_EQ, so a mismatch prints only sizes.
        EXPECT_TRUE(page == c.shown) << page.size() << " characters instead of " << c.shown.size();
    }
    // A host's own page counts the fields' values afresh, against the same bound.
    module->SetSessionVariableAsString(QStringLiteral("v"), millionQuotes);
    // Called on its own, AdjustInputTagValues starts a fresh count and again fills only the first
    // of the ten fields.
    EXPECT_TRUE(module->AdjustInputTagValues(field.repeated(10)) == filled(encodedQuotes) + field.repeated(9));
}

// A value is measured once per page, however often the page shows it: a
// page with no room left that shows a value of a million characters on
// every tag, or in every field, costs one pass over the value. Measured at
// every use, as it once was, each of these pages took some 10^10 steps, far
// past the suite's time limit.
TEST_F(RuntimePages, AValueIsMeasuredOncePerPageHoweverOftenItIsShown)
{
    const qsizetype bound = TKvRuntimeModule::kMaxExpandedText;
    // One short of the expansion limit, counting the "full" tag, so the character bound and not
    // the expansion count is what empties the uses of "v".
    const int uses = TKvRuntimeModule::kMaxTagExpansions - 1;
    module->SetSessionVariableAsString(QStringLiteral("v"), QString(1000000, u'x'));
    // Leaves one character of room, too little for any use of the million-character value.
    const QString full(bound - 1, u'z');
    Tag(QStringLiteral("full"), full);
    // Every "<$v />" shows empty and the page equals the "full" text alone.
    EXPECT_TRUE(module->ParsePage(QStringLiteral("<$full />") + QStringLiteral("<$v />").repeated(uses)) == full);

    const QString fields = QStringLiteral("<input type=\"text\" name=\"v\">").repeated(uses);
    // The page is bound - 1 characters of "z" and fields, so no field has room for the value and
    // the page comes back unchanged.
    const QString page = QString(bound - 1 - fields.size(), u'z') + fields;
    auto* section = AddSection<TKvRuntimeMsgSection>();
    section->SetItem(0, new TKvRuntimeMessageItem(section));
    module->MakeCurrent(section);
    Tag(QStringLiteral("XHTML_PAGE_MESSAGE"), page);
    EXPECT_TRUE(module->CurrentPage() == page);

    // The next page measures the values it shows afresh.
    module->SetSessionVariableAsString(QStringLiteral("v"), QStringLiteral("<b>"));
    // A short value shows in full at each use, so no measurement from the previous page carries
    // over.
    EXPECT_EQ(module->ParsePage(QStringLiteral("<$v /><$v />")), QStringLiteral("&lt;b&gt;&lt;b&gt;"));
}

// The size measured once per page is the size the value takes shown, for
// values of every kind of character: two uses fit the bound, the third
// lacks one character of room and shows empty, and a value changed between
// pages is measured again.
TEST_F(RuntimePages, AValueMeasuredOnceTakesTheSizeItIsShownAt)
{
    // Mixes characters that HTML encoding changes with ones it keeps and with non-ASCII ones.
    const QString characters = QStringLiteral("ab<>&\"' \u00e9\u00fc\u65e5");
    // A fixed seed makes every run draw the same values.
    std::mt19937 random(20261216);
    for (int round = 0; round < 8; ++round) {
        QString value;
        // Values are 1 to 40 characters long.
        for (int length = 1 + int(random() % 40); length > 0; --length)
            value += characters[qsizetype(random() % characters.size())];
        module->SetSessionVariableAsString(QStringLiteral("v"), value);
        const QString shown = TZorvStringUtils::HtmlEncode(value, false);
        // Leaves room for 3 * shown - 1 characters. With a shown size of 10, "full" is bound - 29
        // long, and two uses bring the page to bound - 9, one short of the third.
        const QString full(TKvRuntimeModule::kMaxExpandedText - 3 * shown.size() + 1, u'z');
        Tag(QStringLiteral("full"), full);
        EXPECT_TRUE(module->ParsePage(QStringLiteral("<$full /><$v /><$v /><$v />")) == full + shown + shown)
            << value.toStdString();
    }
}

// Text fields and checkboxes take their state from the session variable of the same name, and
// other inputs are left alone.
TEST_F(RuntimePages, FieldsTakeTheirVariablesValuesEncoded)
{
    module->SetSessionVariableAsString(QStringLiteral("a"), QStringLiteral("x<\"y\">"));
    module->SetSessionVariableAsBoolean(QStringLiteral("on"), true);
    for (const char* name : {"off", "off2"})
        module->SetSessionVariableAsBoolean(QString::fromLatin1(name), false);
    // The field named topic_choice below keeps its empty value even though this variable holds
    // "hack".
    module->SetSessionVariableAsString(QStringLiteral("topic_choice"), QStringLiteral("hack"));
    // A value is replaced or inserted, before "/>" or before ">". Names and attributes match
    // without case, and a value already shown stays as written. Hidden fields and look-alike tags
    // such as "<inputx" are untouched, and an unclosed tag is left as written. A true boolean adds
    // CHECKED, while a false one removes "checked" in each form but leaves a value of "checked"
    // alone.
    const struct {
        const char* page;
        const char* adjusted;
    } cases[] = {
        {"<input type=\"text\" name=\"a\" value=\"old\" />",
         "<input type=\"text\" name=\"a\" value=\"x&lt;&quot;y&quot;&gt;\" />"},
        {"<input type=\"text\" name=\"a\" />", "<input type=\"text\" name=\"a\"  value=\"x&lt;&quot;y&quot;&gt;\" />"},
        {"<input type=\"text\" name=\"a\">", "<input type=\"text\" name=\"a\" value=\"x&lt;&quot;y&quot;&gt;\" >"},
        {"<INPUT TYPE=\"Text\" NAME=\"A\" VALUE=\"x&lt;&quot;y&quot;&gt;\">",
         "<INPUT TYPE=\"Text\" NAME=\"A\" VALUE=\"x&lt;&quot;y&quot;&gt;\">"},
        {"<input type=\"text\" name=\"other\" value=\"k\" />", "<input type=\"text\" name=\"other\" value=\"k\" />"},
        {"<input type=\"text\" name=\"topic_choice\" value=\"\" />",
         "<input type=\"text\" name=\"topic_choice\" value=\"\" />"},
        {"<input type=\"hidden\" name=\"a\" value=\"z\">", "<input type=\"hidden\" name=\"a\" value=\"z\">"},
        {"<input type=\"checkbox\" name=\"on\" value=\"1\" />",
         "<input type=\"checkbox\" name=\"on\" CHECKED  value=\"1\" />"},
        {"<input type=\"checkbox\" name=\"on\" checked />", "<input type=\"checkbox\" name=\"on\" checked />"},
        {"<input type=\"checkbox\" name=\"off\" checked value=\"1\"/><input type=\"checkbox\" name=\"off2\" CHECKED />",
         "<input type=\"checkbox\" name=\"off\" value=\"1\"/><input type=\"checkbox\" name=\"off2\" />"},
        {"<input type=\"checkbox\" name=\"off\" checked/>", "<input type=\"checkbox\" name=\"off\"/>"},
        {"<input type=\"checkbox\" name=\"off\" checked=\"checked\" />", "<input type=\"checkbox\" name=\"off\" />"},
        {"<input type=\"checkbox\" name=\"off\" value=\"checked\" />",
         "<input type=\"checkbox\" name=\"off\" value=\"checked\" />"},
        {"<inputx type=\"text\" name=\"a\" />", "<inputx type=\"text\" name=\"a\" />"},
        {"text<input a", "text<input a"},
    };
    // Streaming the page into the assertion names the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(module->AdjustInputTagValues(QString::fromUtf8(c.page)), QString::fromUtf8(c.adjusted)) << c.page;

    // What a browser submits from the adjusted form.
    const QString form = module->AdjustInputTagValues(QStringLiteral(
        "<form><input type=\"text\" name=\"a\" /><input type=\"checkbox\" name=\"on\" value=\"1\" />"
        "<input type=\"checkbox\" name=\"off\" value=\"1\" checked/></form>"));
    // The oracle script reads the adjusted form as a browser would submit it. The "off" box is
    // missing from its output because its checked attribute was removed.
    const TOracleResult read = RunOracle(QStringLiteral("html_page.py"), {}, form.toUtf8());
    EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
    EXPECT_EQ(read.output, QStringLiteral("field: a=x<\"y\">\nfield: on=1\n"));
}

// CurrentPage records the values of the hidden "_cmd" fields on the built page, and
// PageOffersCommand answers only for those.
TEST_F(RuntimePages, TheCurrentPageRecordsTheCommandsItsFormsOffer)
{
    // With no current section there is no page to build.
    EXPECT_EQ(module->CurrentPage(), QStringLiteral("No page"));
    auto* section = new TKvRuntimeMsgSection(module.get());
    module->SetSection(0, section);
    section->SetItem(0, new TKvRuntimeMessageItem(section));
    Tag(QStringLiteral("XHTML_PAGE_MESSAGE"),
        QStringLiteral("<form><input type=\"hidden\" name=\"ok_cmd\" value=\"GotoPage(a,b)\">"
                       "<input type=\"hidden\" name=\"apply_cmd\" value=\"MoveToDbRecord(t&amp;x,$c)\">"
                       "<input type=\"text\" name=\"skip_cmd\" value=\"\"><$XHTML_DIV_CONTENT /></form>"));
    Tag(QStringLiteral("XHTML_DIV_CONTENT"), QStringLiteral("<input type=\"text\" name=\"who\" />"));
    // The value looks like a hidden command field, but it is shown encoded inside a text field's
    // value, so it offers no command.
    module->SetSessionVariableAsString(QStringLiteral("who"), QStringLiteral("<input type=\"hidden\" name=\"x_cmd\">"));
    // skip_cmd is a text field, so its filled value is not recorded as an offered command.
    module->SetSessionVariableAsString(QStringLiteral("skip_cmd"), QStringLiteral("ShellExecute(open,x)"));
    module->MakeCurrent(section);
    const QString page = module->CurrentPage();
    EXPECT_TRUE(page.contains(QStringLiteral("value=\"&lt;input type=&quot;hidden&quot; name=&quot;x_cmd&quot;&gt;\"")))
        << page.toStdString();
    EXPECT_TRUE(module->PageOffersCommand(QStringLiteral("ok_cmd"), QStringLiteral("GotoPage(a,b)")));
    // Field names match without case.
    EXPECT_TRUE(module->PageOffersCommand(QStringLiteral("OK_cmd"), QStringLiteral("GotoPage(a,b)")));
    // The recorded value is HTML-decoded, so "&amp;" on the page matches "&".
    EXPECT_TRUE(module->PageOffersCommand(QStringLiteral("apply_cmd"), QStringLiteral("MoveToDbRecord(t&x,$c)")));
    EXPECT_FALSE(module->PageOffersCommand(QStringLiteral("apply_cmd"), QStringLiteral("GotoPage(a,b)")));
    // Values must match exactly: a trailing space fails.
    EXPECT_FALSE(module->PageOffersCommand(QStringLiteral("ok_cmd"), QStringLiteral("GotoPage(a,b) ")));
    EXPECT_FALSE(module->PageOffersCommand(QStringLiteral("skip_cmd"), QStringLiteral("ShellExecute(open,x)")))
        << "a text field's value is the user's";
    EXPECT_FALSE(module->PageOffersCommand(QStringLiteral("x_cmd"), QString()));

    // The next page offers its own commands only.
    module->MakeCurrent(nullptr);
    module->SetCurrSection(nullptr);
    EXPECT_EQ(module->CurrentPage(), QStringLiteral("No page"));
    EXPECT_FALSE(module->PageOffersCommand(QStringLiteral("ok_cmd"), QStringLiteral("GotoPage(a,b)")));
}

TEST_F(RuntimePages, ImagesComeFromTheCurrentItemSectionOrModule)
{
    auto* section = new TKvRuntimeMsgSection(module.get());
    module->SetSection(0, section);
    auto* item = new TKvRuntimeMessageItem(section);
    section->SetItem(0, item);
    // Each picture's width tells which level answered.
    const auto picture = [](int aWidth) {
        QImage image(aWidth, 1, QImage::Format_RGBA8888);
        image.fill(Qt::red);
        return image;
    };
    // With no image set anywhere, GetImageTag returns null.
    EXPECT_EQ(module->GetImageTag(QStringLiteral("logo")), nullptr);
    module->imageTags().SetDefaultTag(QStringLiteral("logo"), picture(1), QString());
    section->imageTags().SetDefaultTag(QStringLiteral("logo"), picture(2), QString());
    item->imageTags().SetDefaultTag(QStringLiteral("logo"), picture(3), QString());
    // The upper-case name still finds "logo". The lambda dereferences the result, so it is only
    // used once an image exists.
    const auto width = [this] { return module->GetImageTag(QStringLiteral("LOGO"))->AsBitmap().width(); };
    // No section is current, so the module's image answers.
    EXPECT_EQ(width(), 1);
    module->SetCurrSection(section);
    EXPECT_EQ(width(), 2);
    // Setting the current item directly makes its image answer before the section's and the
    // module's.
    module->SetCurrItem(item);
    EXPECT_EQ(width(), 3);
}

}  // namespace
