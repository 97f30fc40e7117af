/*
 * Builds the HTML behind a page's functions. ItemFunction, SectionFunction and AppFunction take an
 * index from the module's name tables and pass it on to a Build method. Most Build methods collect
 * lines in a QStringList and return them through JoinLines. All topics, sections, properties and
 * tags are read from the module given at construction. The section input list and the for-each set
 * the module's current item or cTopic before asking it to process a page tag, so that tag renders
 * the item or topic just set. TKvRuntimeTagAttributes turns the words after a tag name into
 * key=value pairs that the builders read by key.
 */
#include "runtime/TKvRuntimePageFragments.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvApplicationAccess.h"
#include "foundation/ZorvFormat.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimeScriptLine.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QStringBuilder>
#include <algorithm>
#include <unordered_set>

namespace {

// The page functions in the order of the module's name tables.
enum TItemFunction {
    // Counts from 0, so an index from the name tables selects its case in ItemFunction directly.
    // Inserting or reordering values shifts every later function.
    ifName,
    ifHint,
    ifMenu,
    ifInput,
    ifValue,
    ifBar,
    ifForEach,
    ifHyperlink,
    ifInputIgnore,
};

// Indexes from 0 like TItemFunction. An index with no case in AppFunction, afKbInfo among them,
// gives the empty text.
enum TAppFunction {
    afAppName,
    afKbName,
    afKbMenu,
    afListGoals,
    afListIntermediates,
    afListData,
    afKbInfo,
    afSectionContent,
    afDbPickRecord,
    afDbLookup,
    afTopicValue,
    afTopicBar,
    afCssDynamic,
    afToday,
    afTopicValueCase,
};

// Every text taken from the knowledge base passes through here before it is placed in the page.
QString encoded(const QString& aText)
{
    return TZorvStringUtils::HtmlEncode(aText, false);
}

// Looks a message key up in the localization table. Keys are given as Latin-1 literals.
QString tr(const char* aKey)
{
    return t::GetTranslation(QString::fromLatin1(aKey));
}

// A link command naming a topic, as it stands in an href.
QString topicCommand(const char* aCommand, const DBossNode* aTopic)
{
    // The name is escaped first, so that a comma or parenthesis in it cannot end the argument, and
    // only then HTML-encoded for the href. A topic named a,b gives OpenTopic(a%2Cb).
    return QString::fromLatin1(aCommand) + u'(' +
           encoded(TKvRuntimeScriptLine::EscapeArgument(aTopic->GetName())) + u')';
}

// A condition of topic_value_case: an operator at the very start, then a
// number; without an operator the whole condition is the number and the
// test is equality.
bool conditionHolds(const QString& aCondition, double aValue)
{
    enum TTest { less, lessOrEqual, equal, greaterOrEqual, greater, notEqual };
    // The first match wins, so two-character operators must come before their one-character
    // prefixes. Otherwise "<=5" would be read as "<" followed by "=5", which is no number.
    static const std::pair<QStringView, TTest> operators[] = {
        {u"<=", lessOrEqual}, {u">=", greaterOrEqual}, {u"<>", notEqual}, {u"!=", notEqual}, {u"==", equal},
        {u"=", equal},        {u"<", less},            {u">", greater},   {u"!", notEqual},
    };
    TTest test = equal;
    QString number = TZorvStringUtils::Trim(aCondition);
    for (const auto& [symbol, kind] : operators) {
        // The operator is sought in the condition as given, before any trimming. Only the number
        // after it is trimmed. With value 5, "<=5" holds and "7" tests 5 == 7, which fails.
        if (aCondition.startsWith(symbol)) {
            test = kind;
            number = TZorvStringUtils::Trim(aCondition.mid(symbol.size()));
            break;
        }
    }
    double c = 0;
    // A condition whose number part does not parse never holds, whatever its operator.
    if (!TZorvMathUtils::ZorvVal(number, c))
        return false;
    switch (test) {
    case less: return aValue < c;
    case lessOrEqual: return aValue <= c;
    case equal: return aValue == c;
    case greaterOrEqual: return aValue >= c;
    case greater: return aValue > c;
    case notEqual: return aValue != c;
    }
    // Every enum value returns inside the switch. This return only gives each path a result.
    return false;
}

// Gives the module's cTopic back as it was, also when a template raises.
class TCurrentTopicScope {
public:
    // Saves cTopic on construction, and the destructor writes it back.
    explicit TCurrentTopicScope(TKvRuntimeModule& aModule) : fModule(aModule), fOuter(aModule.cTopic) {}
    ~TCurrentTopicScope() { fModule.cTopic = fOuter; }
    // Copying is deleted, so only one destructor restores the saved topic.
    TCurrentTopicScope(const TCurrentTopicScope&) = delete;
    TCurrentTopicScope& operator=(const TCurrentTopicScope&) = delete;

private:
    TKvRuntimeModule& fModule;
    DBossNode* fOuter;
};

}  // namespace

// ---- TKvRuntimeTagAttributes ----

TKvRuntimeTagAttributes::TKvRuntimeTagAttributes(const QString& someWords)
{
    // A word without '=' is dropped. The split is at the first '=', so a value may itself contain
    // '='. Duplicate keys are kept in their order.
    QStringList words;
    TZorvStringUtils::Tokenize2(words, QStringLiteral(" "), someWords);
    for (const QString& word : words) {
        const QString stripped = TZorvStringUtils::StripKeyValueQuotes(word);
        const qsizetype equals = stripped.indexOf(u'=');
        if (equals >= 0)
            fAttributes.emplace_back(stripped.left(equals), stripped.mid(equals + 1));
    }
}

const std::pair<QString, QString>* TKvRuntimeTagAttributes::Find(const QString& aKey) const
{
    // Returns the first match, so a later attribute with the same key is never read.
    const auto found = std::find_if(fAttributes.begin(), fAttributes.end(), [&aKey](const auto& anAttribute) {
        return TZorvTextCompare::AsciiSame(anAttribute.first, aKey);
    });
    return found != fAttributes.end() ? &*found : nullptr;
}

QString TKvRuntimeTagAttributes::Value(const QString& aKey) const
{
    const auto* found = Find(aKey);
    // An attribute that is present with an empty value also gives the empty text. Has tells the
    // two cases apart.
    return found ? found->second : QString();
}

bool TKvRuntimeTagAttributes::Has(const QString& aKey) const
{
    return Find(aKey) != nullptr;
}

// ---- The page functions ----

QString TKvRuntimePageFragments::JoinLines(const QStringList& someLines)
{
    // Each line takes two more characters for CR LF, so the text is allocated once. An empty list
    // gives the empty text.
    qsizetype size = 0;
    for (const QString& line : someLines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& line : someLines) {
        text += line;
        text += QLatin1StringView("\r\n");
    }
    return text;
}

QString TKvRuntimePageFragments::ItemFunction(int anIndex, DBossNode* aTopic,
                                              const TKvRuntimeTagAttributes& someAttributes)
{
    // aTopic is dereferenced in every case but default, so callers must pass a topic.
    switch (anIndex) {
    case ifName: return encoded(aTopic->GetDisplayName());
    case ifHint: return encoded(aTopic->GetHint());
    case ifMenu: return BuildTopicMenu(aTopic);
    case ifInput: return BuildTopicInput(aTopic);
    case ifValue: return BuildTopicValue(aTopic, someAttributes);
    case ifBar: return BuildTopicBar(aTopic, someAttributes);
    case ifForEach: return BuildTopicForEach(aTopic, someAttributes);
    case ifHyperlink: return encoded(aTopic->GetHyperLink());
    case ifInputIgnore: return BuildTopicInputIgnore(aTopic);
    default: return QString();
    }
}

QString TKvRuntimePageFragments::SectionFunction(int anIndex, TKvRuntimeSection* aSection)
{
    // Only index 0 is a section function. Any other index gives the empty text.
    return anIndex == 0 ? BuildSectionInputList(aSection) : QString();
}

QString TKvRuntimePageFragments::AppFunction(int anIndex, const TKvRuntimeTagAttributes& someAttributes)
{
    // kb may be null. afKbName checks it here, and the named-topic cases get a null topic that
    // their builders turn into the empty text.
    const DKnowledgeBase* kb = fModule.itsKB();
    switch (anIndex) {
    case afAppName: return encoded(QFileInfo(TZorvApplicationAccess::AppExeName()).completeBaseName());
    case afKbName: return kb ? encoded(kb->GetDisplayName()) : QString();
    case afKbMenu: return BuildKbMenu();
    case afListGoals: return BuildGoalsList();
    case afListIntermediates: return BuildIntermediatesList();
    case afListData: return BuildDataList();
    case afSectionContent: return fModule.BuildSectionContent();
    case afDbPickRecord: return BuildDbPickRecord(someAttributes);
    case afDbLookup: return BuildDbLookup(someAttributes);
    case afTopicValue: return BuildTopicValue(NamedTopic(someAttributes), someAttributes);
    case afTopicBar: return BuildTopicBar(NamedTopic(someAttributes), someAttributes);
    case afCssDynamic: return BuildDynamicCss();
    // Uses the default QLocale, so the form of the date follows the system locale.
    case afToday: return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    case afTopicValueCase: return BuildTopicValueCase(NamedTopic(someAttributes), someAttributes);
    default: return QString();
    }
}

// ---- Helpers ----

std::vector<DBossNode*> TKvRuntimePageFragments::PageTopics() const
{
    DBossNodeList topics(false);
    const TKvRuntimeSection* current = fModule.cSection();
    // Walks forward from a data section. With sections D0 Q1 Q2(disabled) D3 Q4 and D0 current,
    // only Q1's topics are taken.
    if (current && current->StreamType() == rstData) {
        for (int i = fModule.SectionIndex(current) + 1; i < fModule.SectionCount(); ++i) {
            const TKvRuntimeSection* section = fModule.GetSection(i);
            if (section->StreamType() == rstData)
                break;
            if (section->Enabled())
                section->GetTopics(topics);
        }
    } else if (current) {
        current->GetTopics(topics);
    }
    return std::vector<DBossNode*>(topics.begin(), topics.end());
}

DBossNode* TKvRuntimePageFragments::NamedTopic(const TKvRuntimeTagAttributes& someAttributes) const
{
    const DKnowledgeBase* kb = fModule.itsKB();
    // Gives null when there is no knowledge base or no object of that name. Every caller returns
    // the empty text on null.
    return kb ? kb->GetNamedObject(someAttributes.Value(QStringLiteral("topic_name"))) : nullptr;
}

QString TKvRuntimePageFragments::StatusText(const QString& aTag) const
{
    // The text stands inside an element, where no encoding keeps outside
    // input from adding attributes: a variable's value is left out.
    return fModule.GetSessionVariableExists(aTag) ? QString() : fModule.GetTagText(aTag);
}

void TKvRuntimePageFragments::AddDocumentRows(const DDocuObject& anObject, const QString& aCommand,
                                               QStringList& someLines) const
{
    // Public documents are always listed. Development documents are listed only with
    // propShowDevelopmentDocs, and private ones only with propShowPrivateDocs. Any other flag
    // value is skipped.
    const bool development = fModule.propShowDevelopmentDocs().AsBoolean();
    const bool personal = fModule.propShowPrivateDocs().AsBoolean();
    for (int i = 0; i < anObject.DocCount(); ++i) {
        const TZorvTranslatedRtfDocItem* doc = anObject.GetDoc(i);
        const qint32 flags = doc->Flags();
        if (flags != doc_visibility_public && !(flags == doc_visibility_development && development) &&
            !(flags == doc_visibility_private && personal))
            continue;
        // The document key is escaped as a command argument and then encoded, the same way
        // topicCommand builds a link.
        someLines << QStringLiteral("<tr><td class=\"doc\"><a href=\"") + aCommand + u'(' +
                         encoded(TKvRuntimeScriptLine::EscapeArgument(doc->Key())) + QStringLiteral(")\">") +
                         encoded(doc->Translated().Title()) + QStringLiteral("</a></td></tr>");
    }
}

// ---- Menus and lists ----

QString TKvRuntimePageFragments::BuildKbMenu()
{
    // The Home row comes first and is written even when there is no knowledge base.
    QStringList lines{QStringLiteral("<tr><td><a href=\"GoHome()\">") + tr("strHome") + QStringLiteral("</a></td></tr>")};
    if (const DKnowledgeBase* kb = fModule.itsKB()) {
        AddDocumentRows(*kb, QStringLiteral("OpenKbDoc"), lines);
        if (kb->HasHyperLink())
            lines << QStringLiteral("<tr><td class=\"hyperlink\"><a href=\"OpenKbHyperlink()\">") +
                         tr("strExternalInfo") + QStringLiteral("...</a></td></tr>");
    }
    return JoinLines(lines);
}

QString TKvRuntimePageFragments::BuildTopicMenu(DBossNode* aTopic)
{
    QStringList lines;
    AddDocumentRows(*aTopic, QStringLiteral("OpenTopicDoc"), lines);
    if (aTopic->HasHyperLink())
        lines << QStringLiteral("<tr><td class=\"hyperlink\"><a href=\"OpenTopicHyperlink()\">") + tr("strMoreInfo") +
                     QStringLiteral("...</a></td></tr>");
    return JoinLines(lines);
}

QString TKvRuntimePageFragments::BuildGoalsList()
{
    QStringList lines;
    for (DBossNode* topic : PageTopics()) {
        // Each topic is evaluated before its data dissatisfaction sets the link colour. A value of
        // 0 or less gives black, exactly 1 gives #BBBBBB, and any other value, such as 0.4, gives
        // #999999.
        topic->Evaluate();
        const double dd = topic->DataDissatisfaction();
        const QString colour = dd <= 0 ? QStringLiteral("black") : dd == 1 ? QStringLiteral("#BBBBBB") : QStringLiteral("#999999");
        lines << QStringLiteral("<tr><td><a href=\"") + topicCommand("OpenTopic", topic) +
                     QStringLiteral("\" style=\"color:") + colour + QStringLiteral(";\" >") +
                     encoded(topic->GetDisplayName()) + QStringLiteral("</a></td></tr>");
    }
    return JoinLines(lines);
}

QString TKvRuntimePageFragments::BuildIntermediatesList()
{
    const std::vector<DBossNode*> pageTopics = PageTopics();
    // A level of 0 calls CollectAntecedents with its own defaults. A level n passes n+1 and true.
    const qint32 level = fModule.propIntermediatesDisplayLevel().AsInteger();
    DBossNodeList antecedents(false);
    for (DBossNode* topic : pageTopics) {
        if (level == 0)
            topic->CollectAntecedents(antecedents);
        else
            topic->CollectAntecedents(antecedents, level + 1, true);
    }
    // Antecedents that are already page topics, and kvSVAR nodes, are left out of the list.
    const std::unordered_set<const DBossNode*> shown(pageTopics.begin(), pageTopics.end());
    QStringList lines;
    for (DBossNode* topic : antecedents) {
        if (shown.count(topic) != 0 || topic->ClassID() == kvSVAR)
            continue;
        lines << QStringLiteral("<tr><td><a href=\"") + topicCommand("OpenTopic", topic) + QStringLiteral("\">") +
                     encoded(topic->GetDisplayName()) + QStringLiteral("</a></td></tr>");
    }
    return JoinLines(lines);
}

QString TKvRuntimePageFragments::BuildDataList()
{
    const TKvRuntimeSection* current = fModule.cSection();
    const TKvRuntimeSection* section = nullptr;
    // Searches backwards from the current section, itself included, for the nearest data section.
    // With the current section at 4 and data sections at 1 and 3, section 3 is chosen.
    for (int i = current ? fModule.SectionIndex(current) : -1; i >= 0 && !section; --i) {
        if (fModule.GetSection(i)->StreamType() == rstData)
            section = fModule.GetSection(i);
    }
    if (!section)
        return QString();
    // The four status texts are looked up once rather than once per row.
    const QString ignored = StatusText(QStringLiteral("CSS_INLINE_STATUS_IGNORED"));
    const QString hasData = StatusText(QStringLiteral("CSS_INLINE_STATUS_HASDATA"));
    const QString skipped = StatusText(QStringLiteral("CSS_INLINE_STATUS_SKIPPED"));
    const QString noData = StatusText(QStringLiteral("CSS_INLINE_STATUS_NODATA"));
    QStringList lines;
    for (int i = 0; i < section->ItemCount(); ++i) {
        auto* item = static_cast<TKvRuntimeDataItem*>(section->GetItem(i));
        DBossNode* topic = item->Topic();
        // Items without a topic are skipped. Hidden items are skipped only once their topic has
        // data.
        if (!topic || (item->propHidden().AsBoolean() && topic->HasData()))
            continue;
        // The first test that applies decides. A topic that is ignored and also has data shows the
        // ignored status.
        const QString& status = topic->GetIgnore() ? ignored
                                : topic->HasData() ? hasData
                                : item->Skipped()  ? skipped
                                                   : noData;
        // A line per question of the largest sections: made in one piece.
        lines << QLatin1StringView("<tr><td><a href=\"GotoTopic(") % encoded(TKvRuntimeScriptLine::EscapeArgument(topic->GetName())) %
                     QLatin1StringView(")\" ") % status % u'>' % encoded(topic->GetDisplayName()) %
                     QLatin1StringView("</a></td></tr>");
    }
    return JoinLines(lines);
}

QString TKvRuntimePageFragments::BuildSectionInputList(TKvRuntimeSection* aSection)
{
    QStringList lines;
    for (int i = 0; i < aSection->ItemCount(); ++i) {
        // The item must be current before the tag is processed, so the tag renders it. After the
        // loop the section's last item stays current.
        fModule.SetCurrItem(aSection->GetItem(i));
        lines << fModule.ProcessPageTag(QStringLiteral("current_topic_input_list_item"));
    }
    return JoinLines(lines);
}

QString TKvRuntimePageFragments::BuildDynamicCss()
{
    // The CSS is written only when navigation is hidden. Otherwise the result is the empty text.
    if (!fModule.hideNavigation())
        return QString();
    return JoinLines({QStringLiteral(".nav {display:none;width:0;}"), QStringLiteral("div#navlist{width:0;}")});
}

// ---- The current question ----

QString TKvRuntimePageFragments::BuildTopicInput(DBossNode* aTopic)
{
    // A topic that is not a variable gives no input.
    const DVarNode* variable = AsVariable(aTopic);
    if (!variable)
        return QString();
    const DChoiceItem* value = variable->GetValue();
    const QString text = value ? encoded(value->AsString()) : QString();
    QStringList lines;
    if (variable->ChoicesCount() > 0) {
        lines << QStringLiteral("<select name=\"topic_choice\" size=\"1\">");
        // The current value comes first as the selected option, then an empty option, then every
        // choice. The current value therefore also appears again in its place among the choices.
        if (value)
            lines << QStringLiteral("<option SELECTED value=\"") + text + QStringLiteral("\">") + text +
                         QStringLiteral("</option>");
        lines << QStringLiteral("<option></option>");
        for (int i = 0; i < variable->ChoicesCount(); ++i) {
            const DChoiceItem* choice = variable->GetChoice(i);
            lines << QStringLiteral("<option value=\"") + encoded(choice->AsString()) + QStringLiteral("\">") +
                         encoded(choice->AsStringWithHint()) + QStringLiteral("</option>");
        }
        lines << QStringLiteral("</select>");
    } else {
        // A variable without choices gets a free text field that shows its current value.
        lines << QStringLiteral("<input type=\"text\" name=\"topic_choice\" value=\"") + text + QStringLiteral("\" />");
    }
    if (const QString units = aTopic->GetUnits(); !units.isEmpty())
        lines << QStringLiteral("<span class=\"units\">") + encoded(units) + QStringLiteral("</span>");
    return JoinLines(lines);
}

QString TKvRuntimePageFragments::BuildTopicInputIgnore(DBossNode* aTopic)
{
    // Required topics, and topics that are not variables, get no ignore box.
    if (!AsVariable(aTopic) || aTopic->Required())
        return QString();
    // The box submits 1 when ticked and is ticked while the topic is
    // ignored, so the form can both set and clear the ignore.
    return JoinLines({QStringLiteral("<input type=\"checkbox\" name=\"topic_ignore_") + QString::number(aTopic->GetID()) +
                          QStringLiteral("\" value=\"1\"") + (aTopic->GetIgnore() ? QStringLiteral(" CHECKED") : QString()) +
                          QStringLiteral(" />"),
                      tr("strIgnore")});
}

// ---- Values of topics ----

QString TKvRuntimePageFragments::BuildTopicValue(DBossNode* aTopic, const TKvRuntimeTagAttributes& someAttributes)
{
    if (!aTopic)
        return QString();
    double value = aTopic->Evaluate();
    // An evaluation error shows the localized invalid text instead of a number.
    if (value == ERROR_FLAG)
        return JoinLines({tr("strInvalid")});
    double factor = 1;
    // The factor is applied only when it parses as a number. A value of 0.25 with factor=100 gives
    // 25.
    if (TZorvMathUtils::ZorvVal(someAttributes.Value(QStringLiteral("factor")), factor))
        value *= factor;
    // The format comes from the page, so it goes through our own formatter,
    // which takes one number and refuses any other item.
    const QString format = someAttributes.Value(QStringLiteral("format"));
    return JoinLines({format.isEmpty() ? TZorvMathUtils::FloatToStr(value) : TZorvFormat::Format(format, {value})});
}

QString TKvRuntimePageFragments::BuildTopicValueCase(DBossNode* aTopic, const TKvRuntimeTagAttributes& someAttributes)
{
    if (!aTopic)
        return QString();
    // case1, case2 and so on are tested in order until the first one that is missing or empty. The
    // first condition that holds picks its result, and else is used when none holds. With
    // case1="<10" result1="low", case2="<20" result2="mid" and else="high", the value 15 gives
    // "mid". A gap in the numbering ends the search.
    const double value = aTopic->Evaluate();
    QString result;
    for (int i = 1;; ++i) {
        const QString condition = someAttributes.Value(QStringLiteral("case%1").arg(i));
        if (condition.isEmpty()) {
            result = someAttributes.Value(QStringLiteral("else"));
            break;
        }
        if (conditionHolds(condition, value)) {
            result = someAttributes.Value(QStringLiteral("result%1").arg(i));
            break;
        }
    }
    // The chosen result is parsed as a page, so it may itself contain page tags.
    return JoinLines({fModule.ParsePage(result)});
}

QString TKvRuntimePageFragments::BuildTopicBar(DBossNode* aTopic, const TKvRuntimeTagAttributes& someAttributes)
{
    if (!aTopic)
        return QString();
    const double evaluated = aTopic->Evaluate();
    // On an evaluation error the value part of the bar is left empty.
    const QString value = evaluated == ERROR_FLAG ? QString() : TZorvMathUtils::FloatToStr(evaluated);
    // Dissatisfaction is clamped at 0 for the bar. A value of 0.25 gives 75 before the "% " of the
    // alt text.
    const double dd = std::max(aTopic->DataDissatisfaction(), 0.0);
    const QString ddText = TZorvMathUtils::FloatToStr(dd);
    const QString alt = TZorvStringUtils::ZorvStr((1 - dd) * 100, 3) + QStringLiteral("% ") + tr("strData");
    QString style = someAttributes.Value(QStringLiteral("style"));
    if (style.isEmpty())
        style = QStringLiteral("fuzzystoplight");
    const bool goal = aTopic->ClassID() == kvGOAL;

    QStringList lines{QStringLiteral("<a href=\"") + topicCommand("OpenTopic", aTopic) + QStringLiteral("\">")};
    // Any style other than custom gives an image whose source is a pipe-joined spec ending in .kv.
    // A goal passes the style, value and dissatisfaction. Other topics add value_min and
    // value_max.
    if (style != u"custom") {
        const QString bar = goal ? QStringLiteral("goalbar|") + style + u'|' + value + u'|' + ddText
                                 : QStringLiteral("calcbar|") + style + u'|' + value + u'|' + ddText + u'|' +
                                       someAttributes.Value(QStringLiteral("value_min")) + u'|' +
                                       someAttributes.Value(QStringLiteral("value_max"));
        lines << QStringLiteral("<img src=\"") + bar + QStringLiteral(".kv\" alt=\"") + alt + QStringLiteral("\"/>");
    } else if (goal) {
        // Both lambdas fall back to their default when the attribute is missing. number also falls
        // back when the attribute does not parse.
        const auto number = [&someAttributes](const char* aKey, qint32 aDefault) {
            qint32 read = 0;
            return TZorvMathUtils::ZorvVal(someAttributes.Value(QString::fromLatin1(aKey)), read) ? read : aDefault;
        };
        const auto colour = [&someAttributes](const char* aKey, const char* aDefault) {
            const QString read = someAttributes.Value(QString::fromLatin1(aKey));
            return read.isEmpty() ? QString::fromLatin1(aDefault) : read;
        };
        // Each span gets half the width, so the default width of 200 gives two spans of 100px. A
        // custom style on a non-goal topic gives only the empty link.
        const QString span = QStringLiteral("<span style=\"border: 1px solid ") + colour("color_border", "#000000") +
                             QStringLiteral(";width:") + QString::number(number("width", 200) / 2) +
                             QStringLiteral("px; height: ") + QString::number(number("height", 16)) +
                             QStringLiteral("px; background: ") + colour("color_background", "#FFFFFF") +
                             QStringLiteral(";\"></span>");
        lines << span << span;
    }
    lines << QStringLiteral("</a>");
    return JoinLines(lines);
}

QString TKvRuntimePageFragments::BuildTopicForEach(DBossNode* aTopic, const TKvRuntimeTagAttributes& someAttributes)
{
    TKvRuntimeItem* current = fModule.cItem();
    // Only groups are walked, and only while an item is current, because the item's criteria pick
    // the goals.
    if (aTopic->ClassID() != kvGROUP || !current)
        return QString();
    DBossNodeList goals(false);
    for (int i = 0; i < aTopic->ChildrenCount(); ++i) {
        auto* goal = static_cast<DBossNode*>(aTopic->GetChild(i));
        if (current->NodeMeetsCriteria(goal))
            goals.Add(goal);
    }
    const QString sort = someAttributes.Value(QStringLiteral("sort"));
    // With "value" the goals are sorted by name and then by value. With "alpha" alone they are
    // sorted by name only.
    if (sort.contains(u"alpha") || sort.contains(u"value"))
        goals.SortOnNameAscending();
    if (sort.contains(u"value"))
        goals.SortOnValueAscending();
    // "desc" reverses the walk, not the list. "value desc" therefore shows the highest value
    // first.
    const bool backwards = sort.contains(u"desc");

    const QString repeated = someAttributes.Value(QStringLiteral("template"));
    // Declared before the loop, which sets each chosen goal as cTopic while the template is
    // processed.
    const TCurrentTopicScope scope(fModule);
    QStringList lines;
    for (int i = 0; i < goals.Count(); ++i) {
        fModule.cTopic = goals[backwards ? goals.Count() - 1 - i : i];
        lines << fModule.ProcessPageTag(repeated);
    }
    return JoinLines(lines);
}
