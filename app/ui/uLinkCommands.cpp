/*
 * Turns the id of a clicked link into a call on the host. Dispatch trims the id and walks
 * kCommands in order; the first entry whose name IsCommand matches gets the parsed argument and
 * runs its lambda. Commands that destroy data ask first through ConfirmThen, and some others
 * report through InformText. Both look up their message by text id through the host's GetText. The
 * clear and unskip commands also refresh the analysis. An id that matches nothing ends in the
 * host's Warn.
 */
#include "app/ui/uLinkCommands.h"

#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <functional>

namespace {

using TCommand = std::function<void(TLinkCommandHost&, const QString& anArgument)>;

// name views a UTF-16 literal with static storage, so the view stays valid for the whole run.
struct TCommandEntry {
    QStringView name;
    TCommand run;
};

// aDo runs only when the host's Confirm returns true, so answering No leaves the data untouched.
void ConfirmThen(TLinkCommandHost& aHost, const char* aTextId, const std::function<void()>& aDo)
{
    if (aHost.Confirm(aHost.GetText(QString::fromLatin1(aTextId))))
        aDo();
}

void InformText(TLinkCommandHost& aHost, const char* aTextId)
{
    aHost.Inform(aHost.GetText(QString::fromLatin1(aTextId)));
}

// In the order they are tried; the first that matches runs.
const TCommandEntry kCommands[] = {
    {u"RunAnalysis", [](TLinkCommandHost& h, const QString& a) { h.RunAnalysis(a); }},
    {u"ClearAnalysisData",
     [](TLinkCommandHost& h, const QString&) {
         // The refresh runs only after the clearing and inside the same confirmation, so the pages
         // show the emptied values.
         ConfirmThen(h, "vocab.gui.confirm.ClearAnalysisData", [&h] {
             h.ClearCurrentAnalysisData();
             h.UpdateAnalysis();
         });
     }},
    {u"ClearAllData",
     [](TLinkCommandHost& h, const QString&) {
         ConfirmThen(h, "vocab.gui.confirm.ClearAllData", [&h] {
             h.ClearAllData();
             h.UpdateAnalysis();
         });
     }},
    {u"UnSkipAnalysis",
     [](TLinkCommandHost& h, const QString&) {
         // Unskipping asks nothing. The refresh comes before the notice, so the pages are already
         // current when the box appears.
         h.UnSkipCurrentAnalysis();
         h.UpdateAnalysis();
         InformText(h, "vocab.gui.inform.UnSkipAnalysis");
     }},
    {u"UnSkipAll",
     [](TLinkCommandHost& h, const QString&) {
         h.UnSkipAll();
         h.UpdateAnalysis();
         InformText(h, "vocab.gui.inform.UnSkipAll");
     }},
    {u"ClearUserDb",
     [](TLinkCommandHost& h, const QString&) { ConfirmThen(h, "vocab.gui.confirm.ClearUserDb", [&h] { h.ClearUserDb(); }); }},
    {u"SaveAnalysisData",
     [](TLinkCommandHost& h, const QString&) {
         h.SaveAnalysisData();
         InformText(h, "vocab.gui.inform.SaveAnalysisData");
     }},
    {u"LoadAnalysisData",
     [](TLinkCommandHost& h, const QString&) {
         // The notice follows only a true result. On false the host has already said why, so
         // nothing more is shown.
         if (h.LoadAnalysisData())
             InformText(h, "vocab.gui.inform.LoadAnalysisData");
     }},
    {u"SendAnalysisData",
     [](TLinkCommandHost& h, const QString&) {
         if (h.SendAnalysisData())
             InformText(h, "vocab.gui.inform.SendAnalysisData");
     }},
    {u"LogIn",
     [](TLinkCommandHost& h, const QString&) {
         if (h.Login())
             InformText(h, "vocab.gui.inform.Login");
     }},
    {u"PrintAnalysisResults", [](TLinkCommandHost& h, const QString&) { h.PrintAnalysisResults(); }},
    {u"PdfAnalysisResults", [](TLinkCommandHost& h, const QString&) { h.PdfAnalysisResults(); }},
    {u"ShowDocument", [](TLinkCommandHost& h, const QString& a) { h.ShowDocument(a); }},
    {u"ShowMessage", [](TLinkCommandHost& h, const QString& a) { h.Inform(a); }},
    {u"DefineThis", [](TLinkCommandHost& h, const QString& a) { h.DefineThis(a); }},
    {u"NextPage", [](TLinkCommandHost& h, const QString&) { h.NextAnalysisPage(); }},
    {u"PrevPage", [](TLinkCommandHost& h, const QString&) { h.PrevAnalysisPage(); }},
    {u"GoToHomeTab", [](TLinkCommandHost& h, const QString&) { h.ShowMainTab(TMainTab::Home); }},
    {u"GoToLibraryTab", [](TLinkCommandHost& h, const QString&) { h.ShowMainTab(TMainTab::Docs); }},
    {u"GoToHelpTab", [](TLinkCommandHost& h, const QString&) { h.ShowMainTab(TMainTab::Help); }},
    {u"GoToExternalTab", [](TLinkCommandHost& h, const QString&) { h.ShowMainTab(TMainTab::External); }},
    {u"SetLanguage", [](TLinkCommandHost& h, const QString& a) { h.InitLanguageChange(a); }},
};

// Only these three characters are stripped; a tab or another kind of space stays part of the
// argument.
bool IsArgumentTrim(QChar c)
{
    return c == u'\'' || c == u'"' || c == u' ';
}

}  // namespace

bool TLinkCommands::IsCommand(const QString& aTrimmedId, QStringView aName, QString& anArgument)
{
    // ASCII folding: a user locale's own case rules (Turkish dotless i) must
    // not decide whether "LogIn(" is written.
    const qsizetype prefix = aName.size() + 1;
    // prefix counts the name plus "(". Example: "RunAnalysis( 'energy' ))" has an 11-character
    // name that matches ignoring ASCII case, and position 11 holds "(". Both trailing ")" go, then
    // the blanks and apostrophes at both ends, which leaves energy. "RunAnalysisX(" fails because
    // position 11 is "X".
    if (aTrimmedId.size() < prefix || !TZorvTextCompare::AsciiSame(QStringView(aTrimmedId).left(aName.size()), aName) ||
        aTrimmedId[aName.size()] != u'(')
        return false;
    qsizetype end = aTrimmedId.size();
    // end never drops below prefix, so "NextPage()" yields an empty argument instead of cutting
    // into the name.
    while (end > prefix && aTrimmedId[end - 1] == u')')
        --end;
    qsizetype start = prefix;
    while (start < end && IsArgumentTrim(aTrimmedId[start]))
        ++start;
    while (end > start && IsArgumentTrim(aTrimmedId[end - 1]))
        --end;
    anArgument = aTrimmedId.mid(start, end - start);
    return true;
}

QString TLinkCommands::NotHandledMessage(const QString& aTrimmedId)
{
    return QStringLiteral("URL \"") + aTrimmedId + QStringLiteral("\" not handled.");
}

void TLinkCommands::Dispatch(const QString& anElementId, TLinkCommandHost& aHost)
{
    // argument is shared across the entries, but IsCommand writes it only on a match, so the
    // lambda that runs sees only its own command's argument.
    const QString id = TZorvStringUtils::Trim(anElementId);
    QString argument;
    for (const TCommandEntry& command : kCommands) {
        if (IsCommand(id, command.name, argument)) {
            command.run(aHost, argument);
            return;
        }
    }
    // The warning shows the trimmed id, not the raw attribute.
    aHost.Warn(NotHandledMessage(id));
}
