// The glossary: definitions and the hint elements around first mentions.

#include "app/KvGlossary.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The element expected around a linked mention: the definition goes in data-hint after the term,
// and the text keeps the mention's own spelling.
QString hint(const QString& aTerm, const QString& aDefinition, const QString& aMatch)
{
    return QStringLiteral("<span class=\"hint\" tabindex=\"0\" data-hint=\"%1: %2\">%3</span>").arg(aTerm, aDefinition, aMatch);
}

TEST(TKvGlossary, DefinitionsFollowOneReferenceAndTheFirstDefinitionWins)
{
    TKvGlossary glossary;
    // 'risk' repeats 'Risk' when case is ignored and is dropped; 'no definition line' has no '='
    // and '=empty term' has no term, so neither is kept.
    glossary.Build("Risk=the chance of harm\r\nrisk=ignored\r\nhazard=danger\r\nperil=*Hazard\r\n"
                   "loop=*peril\r\nno definition line\r\n=empty term\r\n Spaced =kept as written");
    EXPECT_EQ(glossary.Keys(), (QStringList{"Risk", "hazard", "peril", "loop", " Spaced "}));
    EXPECT_EQ(glossary.GetDefinition("RISK"), "the chance of harm");
    EXPECT_EQ(glossary.GetDefinition("peril"), "[Hazard] danger");
    // loop refers to peril, which refers again; the second reference is shown as text.
    EXPECT_EQ(glossary.GetDefinition("loop"), "[peril] *Hazard") << "a reference is followed once";
    EXPECT_EQ(glossary.GetDefinition(" spaced "), "kept as written");
    // Lookup keeps the spaces, so the trimmed form finds nothing.
    EXPECT_EQ(glossary.GetDefinition("spaced"), "");
    EXPECT_EQ(glossary.GetDefinition("unknown"), "");
}

TEST(TKvGlossary, OnlyTheFirstWholeWordMentionIsLinked)
{
    TKvGlossary glossary;
    glossary.Build("risk=say \"no\"\nfactor=a cause\nhazard=danger\nrisk factor=never reached\ngrün=green");
    // Definitions are escaped for the attribute, 'Grünfläche' gives no whole-word match, and the
    // 'hazard' in the attribute value and the 'risk' in the entity are left alone.
    const QList<QPair<QString, QString>> cases{
        {"Risk and risk factors", hint("risk", "say &quot;no&quot;", "Risk") + " and risk factors"},
        {"riskk!", hint("risk", "", "riskk") + "!"},
        {"a factor, a risk", "a " + hint("factor", "a cause", "factor") + ", a " + hint("risk", "say &quot;no&quot;", "risk")},
        {"Grünfläche ist grün", "Grünfläche ist " + hint("grün", "green", "grün")},
        {"<a href=\"risk.html\" title=\"hazard\">hazard</a> &risk; risk",
         "<a href=\"risk.html\" title=\"hazard\">" + hint("hazard", "danger", "hazard") + "</a> &risk; " +
             hint("risk", "say &quot;no&quot;", "risk")},
        {"a < risk > b", "a < " + hint("risk", "say &quot;no&quot;", "risk") + " > b"},
        {"nothing here", "nothing here"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(glossary.AddGlossaryLinks(text), expected) << text.toStdString();
}

TEST(TKvGlossary, ATermThatIsNoPatternIsLeftOut)
{
    TKvGlossary glossary;
    glossary.Build("(open=bad\nrisk=r\nc++=language");
    // Terms that cannot be compiled as patterns are listed and never linked, yet they are still
    // defined.
    EXPECT_EQ(glossary.InvalidTerms(), (QStringList{"(open", "c++"}));
    EXPECT_EQ(glossary.AddGlossaryLinks("(open risk"), "(open " + hint("risk", "r", "risk"));
    EXPECT_EQ(glossary.GetDefinition("(OPEN"), "bad");
}

}  // namespace
