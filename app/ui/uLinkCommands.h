#pragma once
// TLinkCommands: the commands that content pages give the program through
// their links. A link's id attribute holds a command name followed by its
// argument in parentheses, such as RunAnalysis('energy') or NextPage(); the
// href is never used. Dispatch recognises the command and carries it out on
// a TLinkCommandHost, which the main window implements; tests give it a
// recorder.
//
// Recognising a command: the id is trimmed; the command matches when the id
// begins, ASCII case ignored, with the command's name and "(". The argument
// is the rest, in its own case, with every ")" at its end removed, then every
// apostrophe, double quotation mark and blank at both ends. Commands are
// tried in a fixed order and the first that matches runs; an id that none
// matches gets the warning  URL "<id>" not handled.

#include <QString>

// The main tabs a page command can make active.
enum class TMainTab { Home, Analysis, Docs, Help, Options, External };

// What the commands act on. Every operation runs inside the click, except
// InitLanguageChange, which only records the language for the next idle
// moment.
class TLinkCommandHost {
public:
    virtual ~TLinkCommandHost() = default;

    // The message boxes: Confirm answers true for Yes.
    virtual bool Confirm(const QString& aMsg) = 0;
    virtual void Inform(const QString& aMsg) = 0;
    virtual void Warn(const QString& aMsg) = 0;
    virtual void DefineThis(const QString& aTerm) = 0;
    // A translated text of the content.
    virtual QString GetText(const QString& anId) = 0;

    virtual void RunAnalysis(const QString& anId) = 0;
    virtual void UpdateAnalysis() = 0;
    // Values and skipped flags of the current analysis's questions, or of
    // every question.
    virtual void ClearCurrentAnalysisData() = 0;
    virtual void ClearAllData() = 0;
    virtual void UnSkipCurrentAnalysis() = 0;
    virtual void UnSkipAll() = 0;
    virtual void ClearUserDb() = 0;
    virtual void SaveAnalysisData() = 0;
    // False when nothing was loaded (the host has said why).
    virtual bool LoadAnalysisData() = 0;
    // True when the data went out, or the login succeeded.
    virtual bool SendAnalysisData() = 0;
    virtual bool Login() = 0;
    virtual void PrintAnalysisResults() = 0;
    virtual void PdfAnalysisResults() = 0;
    virtual void ShowDocument(const QString& anId) = 0;
    virtual void NextAnalysisPage() = 0;
    virtual void PrevAnalysisPage() = 0;
    virtual void ShowMainTab(TMainTab aTab) = 0;
    virtual void InitLanguageChange(const QString& aLangCode) = 0;
};

class TLinkCommands {
public:
    // Carries out the command of a clicked element's id attribute.
    static void Dispatch(const QString& anElementId, TLinkCommandHost& aHost);

    // The argument when the trimmed id holds the command aName; nothing otherwise.
    static bool IsCommand(const QString& aTrimmedId, QStringView aName, QString& anArgument);
    static QString NotHandledMessage(const QString& aTrimmedId);
};
