// A runtime module's pages are built from tags that module files, session
// variables (form fields, login replies) and linked tables supply: any page
// with any tag texts and variables, self-referencing or nested, must expand
// in bounded time to a text of bounded length, through every page function,
// with its fields then set from the variables. Only a format attribute that
// does not suit a number may raise, with EConvertError.
//
// Input: the first line is the page; each further line "key=value" is a
// tag of the module, or with the prefix "v:" a session variable, "i:" a
// tag of the current item, "s:" one of the current section, "c:" a core
// tag; "page=N" makes the N-th page of the module current.

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "runtime/TKvRuntimeModule.h"

#include <QLocale>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Two questions, two goals over them and a group of both, with documents,
// hints and choices.
DKnowledgeBase* sampleKb()
{
    static const std::unique_ptr<DKnowledgeBase> kb = [] {
        auto made = std::make_unique<DKnowledgeBase>();
        DBossNodeList goals(false);
        for (int i = 0; i < 2; ++i) {
            auto* variable = new DSimpleVarNode(made.get(), QStringLiteral("v%1").arg(i));
            made->AddTopic(variable);
            variable->SetHint(QStringLiteral("hint <%1>").arg(i));
            variable->AddChoice(new DChoiceItem(QStringLiteral("yes"), QStringLiteral("h"), QString(), false,
                                                KV_ArgumentOperators::EQ, false));
            auto* argument = new DCrispArgNode(variable);
            argument->AddOp(new DChoiceItem(QStringLiteral("yes"), QString(), QString(), false,
                                            KV_ArgumentOperators::EQ, false));
            auto* goal = new DGoalNode(made.get(), QStringLiteral("g%1").arg(i));
            made->AddTopic(goal);
            goal->SetDoc(QStringLiteral("doc,%1)").arg(i), QString(), QString(), QString());
            auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, goal->itsNetwork(), variable));
            holder->SetCompareDirectly(false);
            holder->AddArg(argument);
            goals.Add(goal);
        }
        made->CreateGroup(QStringLiteral("all"), goals, true, false);
        made->SetDoc(QStringLiteral("About"), QString(), QString(), QString());
        made->SetHyperlink(QStringLiteral("https://example.org"));
        const DChoiceItem yes(QStringLiteral("yes"), QString(), QString(), false, KV_ArgumentOperators::EQ, false);
        made->GetVar(0)->SetValue(&yes);
        return made;
    }();
    return kb.get();
}

// A message page, the questions, a summary of the group and a report on a goal.
std::unique_ptr<TKvRuntimeModule> sampleModule()
{
    DKnowledgeBase* kb = sampleKb();
    auto module = std::make_unique<TKvRuntimeModule>(kb);
    auto* welcome = new TKvRuntimeMsgSection(module.get());
    module->SetSection(0, welcome);
    welcome->SetItem(0, new TKvRuntimeMessageItem(welcome));
    module->SetSection(1, new TKvRuntimeSummarySection(module.get(), kb->GetGroup(0)));
    module->SetSection(3, new TKvRuntimeReportBuilderSection(module.get(), kb->GetGoal(0), 3));
    return module;
}

// Every page of the module: each section with each of its items, and alone.
void showPage(TKvRuntimeModule& aModule, int aPage)
{
    int page = 0;
    for (int s = 0; s < aModule.SectionCount(); ++s) {
        TKvRuntimeSection* section = aModule.GetSection(s);
        for (int i = -1; i < section->ItemCount(); ++i) {
            if (page++ != aPage)
                continue;
            aModule.SetCurrSection(section);
            aModule.SetCurrItem(i < 0 ? nullptr : section->GetItem(i));
            return;
        }
    }
}

void setUp(TKvRuntimeModule& aModule, const QStringList& someLines)
{
    for (const QString& line : someLines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        TKvRuntimeSection* section = aModule.cSection();
        TKvRuntimeItem* item = aModule.cItem();
        if (key == u"page")
            showPage(aModule, value.toInt());
        else if (key.startsWith(QStringLiteral("v:")))
            aModule.SetSessionVariableAsString(key.mid(2), value);
        else if (key.startsWith(QStringLiteral("i:")) && item)
            item->textTags().SetDefaultTag(key.mid(2), value, QString());
        else if (key.startsWith(QStringLiteral("s:")) && section)
            section->textTags().SetDefaultTag(key.mid(2), value, QString());
        else if (key.startsWith(QStringLiteral("c:")))
            aModule.coreTags().SetDefaultTag(key.mid(2), value, QString());
        else
            aModule.textTags().SetDefaultTag(key, value, QString());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(QStringLiteral("de_DE"))));
    DSession::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    const QStringList lines = input.split(u'\n');
    std::unique_ptr<TKvRuntimeModule> module = sampleModule();
    setUp(*module, lines.mid(1));
    // Tag texts, variables as they are shown and what the fields gain all
    // count against one bound: the expansion and the fields each add at most
    // that to the page they are given, and a current page, which tags alone
    // make, is never longer.
    const qsizetype bound = TKvRuntimeModule::kMaxExpandedText;
    try {
        const QString page = module->ParsePage(lines.first());
        if (page.size() > lines.first().size() + bound)
            std::abort();
        if (module->AdjustInputTagValues(page).size() > page.size() + bound)
            std::abort();
        if (module->CurrentPage().size() > bound)
            std::abort();
    } catch (const EConvertError&) {
    }
    module.reset();
    DSession::ClearPendingChangeNotices();
    return 0;
}
