// The link commands without a window: a recording host shows what each id
// text makes the program do, in order.

#include "app/ui/uLinkCommands.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Stands in for the window: it notes each host call as one line in fCalls, in the order Dispatch
// makes the calls, and its answers come from fields, so one case can pick a branch of a command.
class TRecordingHost : public TLinkCommandHost {
public:
    // What every Confirm returns. False plays a user answering No, after which a destructive
    // command must make no further call.
    bool fConfirmAnswer = true;
    // The one result for LoadAnalysisData, SendAnalysisData and Login alike, so a false case
    // checks that no Inform follows any of them.
    bool fOutcome = true;
    // One entry per call, the name and its argument joined by a space, e.g. "ShowDocument
    // {02}saving-tips.html".
    QStringList fCalls;

    bool Confirm(const QString& aMsg) override {
        Record(u"Confirm", aMsg);
        return fConfirmAnswer;
    }
    void Inform(const QString& aMsg) override { Record(u"Inform", aMsg); }
    void Warn(const QString& aMsg) override { Record(u"Warn", aMsg); }
    void DefineThis(const QString& aTerm) override { Record(u"DefineThis", aTerm); }
    // Is not recorded and only wraps the id in angle brackets, so every text a command looks up
    // shows in the messages by its id, e.g. "<vocab.gui.inform.Login>", whatever the translation.
    QString GetText(const QString& anId) override { return QStringLiteral("<") + anId + u'>'; }

    void RunAnalysis(const QString& anId) override { Record(u"RunAnalysis", anId); }
    void UpdateAnalysis() override { Record(u"UpdateAnalysis"); }
    void ClearCurrentAnalysisData() override { Record(u"ClearCurrentAnalysisData"); }
    void ClearAllData() override { Record(u"ClearAllData"); }
    void UnSkipCurrentAnalysis() override { Record(u"UnSkipCurrentAnalysis"); }
    void UnSkipAll() override { Record(u"UnSkipAll"); }
    void ClearUserDb() override { Record(u"ClearUserDb"); }
    void SaveAnalysisData() override { Record(u"SaveAnalysisData"); }
    bool LoadAnalysisData() override {
        Record(u"LoadAnalysisData");
        return fOutcome;
    }
    bool SendAnalysisData() override {
        Record(u"SendAnalysisData");
        return fOutcome;
    }
    bool Login() override {
        Record(u"Login");
        return fOutcome;
    }
    void PrintAnalysisResults() override { Record(u"PrintAnalysisResults"); }
    void PdfAnalysisResults() override { Record(u"PdfAnalysisResults"); }
    void ShowDocument(const QString& anId) override { Record(u"ShowDocument", anId); }
    void NextAnalysisPage() override { Record(u"NextAnalysisPage"); }
    void PrevAnalysisPage() override { Record(u"PrevAnalysisPage"); }
    // Records the tab as its int value, so the expected calls name tabs by number:
    // "GoToLibraryTab()" gives "ShowMainTab 2".
    void ShowMainTab(TMainTab aTab) override { Record(u"ShowMainTab", QString::number(int(aTab))); }
    void InitLanguageChange(const QString& aLangCode) override { Record(u"InitLanguageChange", aLangCode); }

private:
    // Calls without an argument are recorded by name alone, e.g. "UpdateAnalysis".
    void Record(QStringView aCall) { fCalls << aCall.toString(); }
    // An empty argument still leaves the space, so "Inform " and "Inform" stay apart.
    void Record(QStringView aCall, const QString& anArgument) { fCalls << aCall.toString() + u' ' + anArgument; }
};

// One id text, the two answers the host gives, and the complete list of calls expected in order;
// the list must match exactly, so a missing or extra call fails the case.
struct TDispatchCase {
    const char* id;
    bool confirm;
    bool outcome;
    QStringList calls;
};

// clang-format off
const TDispatchCase kCases[] = {
    // Arguments: own case and inner blanks kept, every ")" at the end
    // removed first, then quotes and blanks at both ends.
    {"ShowMessage('Hello there')", true, true, {"Inform Hello there"}},
    {"ShowMessage(a)))", true, true, {"Inform a"}},
    {"RunAnalysis('a(b)')", true, true, {"RunAnalysis a(b)"}},
    {"RunAnalysis( risk )", true, true, {"RunAnalysis risk"}},
    {"  runanalysis(\"risk\")  ", true, true, {"RunAnalysis risk"}},
    {"ShowDocument('{02}saving-tips.html')", true, true, {"ShowDocument {02}saving-tips.html"}},
    {"DefineThis('heat pump')", true, true, {"DefineThis heat pump"}},
    {"SetLanguage('de')", true, true, {"InitLanguageChange de"}},
    // A name without "(" or unknown, and an element without id.
    {"NextPage", true, true, {"Warn URL \"NextPage\" not handled."}},
    {"  Jump()  ", true, true, {"Warn URL \"Jump()\" not handled."}},
    {"", true, true, {"Warn URL \"\" not handled."}},
    {"NextPage()", true, true, {"NextAnalysisPage"}},
    {"prevpage()", true, true, {"PrevAnalysisPage"}},
    // Destructive commands ask first; No leaves everything as it was.
    {"clearuserdb()", false, true, {"Confirm <vocab.gui.confirm.ClearUserDb>"}},
    {"ClearUserDb()", true, true, {"Confirm <vocab.gui.confirm.ClearUserDb>", "ClearUserDb"}},
    {"ClearAnalysisData()", true, true,
     {"Confirm <vocab.gui.confirm.ClearAnalysisData>", "ClearCurrentAnalysisData", "UpdateAnalysis"}},
    {"ClearAllData()", false, true, {"Confirm <vocab.gui.confirm.ClearAllData>"}},
    {"UnSkipAnalysis()", true, true,
     {"UnSkipCurrentAnalysis", "UpdateAnalysis", "Inform <vocab.gui.inform.UnSkipAnalysis>"}},
    {"UnSkipAll()", true, true, {"UnSkipAll", "UpdateAnalysis", "Inform <vocab.gui.inform.UnSkipAll>"}},
    {"SaveAnalysisData()", true, true, {"SaveAnalysisData", "Inform <vocab.gui.inform.SaveAnalysisData>"}},
    // Loading, sending and logging in tell of success only.
    {"LoadAnalysisData()", true, true, {"LoadAnalysisData", "Inform <vocab.gui.inform.LoadAnalysisData>"}},
    {"LoadAnalysisData()", true, false, {"LoadAnalysisData"}},
    {"SendAnalysisData()", true, true, {"SendAnalysisData", "Inform <vocab.gui.inform.SendAnalysisData>"}},
    {"SendAnalysisData()", true, false, {"SendAnalysisData"}},
    {"LOGIN()", true, true, {"Login", "Inform <vocab.gui.inform.Login>"}},
    {"LogIn()", true, false, {"Login"}},
    {"PrintAnalysisResults()", true, true, {"PrintAnalysisResults"}},
    {"PdfAnalysisResults()", true, true, {"PdfAnalysisResults"}},
    {"GoToHomeTab()", true, true, {"ShowMainTab 0"}},
    {"GoToLibraryTab()", true, true, {"ShowMainTab 2"}},
    {"GoToHelpTab()", true, true, {"ShowMainTab 3"}},
    {"GoToExternalTab()", true, true, {"ShowMainTab 5"}},
};
// clang-format on

TEST(TLinkCommands, DispatchCarriesOutTheFirstCommandTheIdNames)
{
    // Each case gets a fresh host, so calls and answers do not carry over from the case before.
    for (const TDispatchCase& c : kCases) {
        // Puts the id text in any failure message, since several cases share an id and differ only
        // in their answers.
        SCOPED_TRACE(c.id);
        TRecordingHost host;
        host.fConfirmAnswer = c.confirm;
        host.fOutcome = c.outcome;
        // The ids are byte strings in the table, read as UTF-8 here.
        TLinkCommands::Dispatch(QString::fromUtf8(c.id), host);
        // Comparing whole lists checks the order of the calls and that nothing more was done.
        EXPECT_EQ(host.fCalls, c.calls);
    }
}

}  // namespace
