/*
 * Sets up the script fixture and reads its state back. SetUp adds the command texts, puts Intro
 * with two message items at section 0 and Results with one summary item per goal at section 1,
 * then lets the module insert its data section. Page and Raised report where a command left the
 * module and what it threw.
 */
#include "tests/runtime/ScriptTest.h"

#include "foundation/ZorvExceptions.h"

void TScriptTest::SetUp()
{
    TSampleModuleTest::SetUp();
    // Added over the base texts; msgCouldNotConnectToDb here replaces the base wording.
    AddEnglishTexts({
        {QStringLiteral("msgScriptParameterCountWrong"), QStringLiteral("%s has %d parameters, not %d")},
        {QStringLiteral("msgScriptCommandNotUnderstood"), QStringLiteral("what is %s?")},
        {QStringLiteral("msgScriptNestedTooDeeply"), QStringLiteral("scripts deeper than %d")},
        {QStringLiteral("msgDivisionByZero"), QStringLiteral("division by zero")},
        {QStringLiteral("msgNumberOutOfRange"), QStringLiteral("number out of range")},
        {QStringLiteral("msgTopicNotFound"), QStringLiteral("no topic %s")},
        {QStringLiteral("msgNoTopicForDocument"), QStringLiteral("no topic for %s")},
        {QStringLiteral("msgDbTableNotFound"), QStringLiteral("no table %s")},
        {QStringLiteral("msgDbFieldNotFound"), QStringLiteral("no field %s")},
        {QStringLiteral("msgCouldNotConnectToDb"), QStringLiteral("cannot reach %s")},
        {QStringLiteral("msgInvalidFileName"), QStringLiteral("bad file name %s")},
        {QStringLiteral("msgInvalidVariableName"), QStringLiteral("bad variable name %s")},
        {QStringLiteral("msgFileNotFound"), QStringLiteral("no file %s")},
        {QStringLiteral("msgPathNotFound"), QStringLiteral("no folder %s")},
        {QStringLiteral("msgFailedToLaunch"), QStringLiteral("cannot open %s (%d)")},
        {QStringLiteral("msgShellExecuteNotAllowed"), QStringLiteral("may not open %s")},
        {QStringLiteral("msgTopicSkipFailure"), QStringLiteral("%s must be answered")},
        {QStringLiteral("msgTopicIgnoreFailure"), QStringLiteral("%s cannot be ignored")},
    });
    intro = new TKvRuntimeMsgSection(module.get());
    intro->propTitle().SetValue(QStringLiteral("Intro"));
    module->SetSection(0, intro);
    for (const char* title : {"first", "second"}) {
        auto* item = new TKvRuntimeMessageItem(intro);
        item->propTitle().SetValue(QString::fromLatin1(title));
        // Appending at ItemCount keeps the order: "first" is item 0 and "second" is item 1.
        intro->SetItem(intro->ItemCount(), item);
    }
    results = new TKvRuntimeSummarySection(module.get());
    results->propTitle().SetValue(QStringLiteral("Results"));
    module->SetSection(1, results);
    results->SetItem(0, new TKvRuntimeSummaryItem(results, sample.outcome));
    results->SetItem(1, new TKvRuntimeSummaryItem(results, sample.health));
    // The data section lands between the two, pushing Results to index 2.
    module->UpdateDataSections();
    // A fatal failure here stops SetUp, and gtest then skips the test body.
    ASSERT_EQ(module->SectionCount(), 3) << "Intro, the data section, Results";
}

QString TScriptTest::Page() const
{
    const TKvRuntimeSection* section = module->cSection();
    const TKvRuntimeItem* item = module->cItem();
    // For example, Intro with its first item gives "Intro/first", and nothing current gives "/".
    return (section ? section->Title() : QString()) + u'/' + (item ? item->Title() : QString());
}

QString TScriptTest::Raised(const QString& aLine)
{
    try {
        // Only Exception is caught, so any other throw leaves the test; an Exception whose message
        // is empty looks the same as no throw.
        module->DoScriptAction(aLine);
    } catch (const Exception& anError) {
        return anError.Message();
    }
    return QString();
}
