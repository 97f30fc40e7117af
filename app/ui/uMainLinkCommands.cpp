// The main window as the host of the content pages' link commands.

#include "app/ui/uMain.h"
#include "app/uKVEng_Analysis.h"

namespace {

// Adapts the window to TLinkCommandHost, forwarding each command to the window or to its
// application object. It holds only a reference, so it must not outlive the window.
class TMainWindowCommands : public TLinkCommandHost {
public:
    explicit TMainWindowCommands(TformMain& aWindow) : fWindow(aWindow) {}

    bool Confirm(const QString& aMsg) override { return fWindow.Confirm(aMsg); }
    void Inform(const QString& aMsg) override { fWindow.Inform(aMsg); }
    void Warn(const QString& aMsg) override { fWindow.Warn(aMsg); }
    void DefineThis(const QString& aTerm) override { fWindow.DefineThis(aTerm); }
    QString GetText(const QString& anId) override { return fWindow.App().GetText(anId); }

    void RunAnalysis(const QString& anId) override { fWindow.RunAnalysis(anId); }
    void UpdateAnalysis() override { fWindow.UpdateAnalysis(); }
    void ClearCurrentAnalysisData() override
    {
        // With no current analysis open, the command does nothing.
        if (DKalvorinAnalysis* analysis = fWindow.App().CurrentAnalysis())
            analysis->ClearData();
    }
    void ClearAllData() override { fWindow.App().ClearData(); }
    void UnSkipCurrentAnalysis() override { fWindow.UnSkipCurrentAnalysis(); }
    void UnSkipAll() override { fWindow.App().UnskipAll(); }
    // The link command named ClearUserDb forgets the user's settings.
    void ClearUserDb() override { fWindow.ForgetUserSettings(); }
    void SaveAnalysisData() override { fWindow.SaveAnalysisData(); }
    bool LoadAnalysisData() override { return fWindow.LoadAnalysisData(); }
    bool SendAnalysisData() override { return fWindow.SendAnalysisData(); }
    bool Login() override { return fWindow.Login(); }
    void PrintAnalysisResults() override { fWindow.PrintAnalysisResults(); }
    void PdfAnalysisResults() override { fWindow.PdfAnalysisResults(); }
    void ShowDocument(const QString& anId) override { fWindow.ShowDocument(anId); }
    void NextAnalysisPage() override { fWindow.NextAnalysisPage(); }
    void PrevAnalysisPage() override { fWindow.PrevAnalysisPage(); }
    void ShowMainTab(TMainTab aTab) override { fWindow.ShowMainTab(aTab); }
    void InitLanguageChange(const QString& aLangCode) override { fWindow.InitLanguageChange(aLangCode); }

private:
    TformMain& fWindow;
};

}  // namespace

void TformMain::htmlUrlClick(const QString& anElementId)
{
    Guarded([&] {
        // A fresh host is made for each click and lives only through this one dispatch, inside
        // Guarded, so its reference to the window never outlives the call.
        TMainWindowCommands commands(*this);
        TLinkCommands::Dispatch(anElementId, commands);
    });
}
