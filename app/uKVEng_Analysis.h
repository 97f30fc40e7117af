#pragma once
// DKalvorinAnalysis: one analysis of the content, as the user picks it on the
// home page. Its definition is ini text in the app settings (the analysis's
// own id over the shared default "analysis", read as written): the result
// topics it is about, the data topics they rest on in question order, the
// rule that picks the next question, the statistics it stores in user
// settings, and its introduction and results pages, which may be scripts run
// in the analysis's own script engine.
//
// Ownership: the application object owns its analyses. An analysis borrows
// the application, its knowledge base and every topic (its lists touch none
// of them when freed); it owns its definition and its script engine.
//
// Scripts: each analysis has its own engine, with the global functions meta,
// option, alert, print, println, include, parse and UsingRTL and the classes
// Device, KnowledgeBase and Topic; its set-up script (run at creation) makes
// the variables kb, resultTopics, dataTopics and topics, which later page
// scripts use. Topic names enter that script as string literals, so no name
// can end a literal or add code.
//
// Impacts: the impact of every data topic on the result topics is formed in
// one pass and kept until a notice reaches the knowledge base, so the
// question order, the next question and the statistics cost one pass per
// change of the data, not one per topic or comparison.

#include "app/ZorvBesenEngine.h"
#include "engine/core/DLists.h"
#include "engine/core/DVarNode.h"
#include "foundation/ZorvIniFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class DKalvorinApp;
class DKnowledgeBase;

class DKalvorinAnalysis {
public:
    // Reads the definition, gathers and orders the topics, and runs the
    // set-up script. Topic lines that name nothing show a message each.
    DKalvorinAnalysis(DKalvorinApp& anApp, const QString& anID);
    ~DKalvorinAnalysis();
    DKalvorinAnalysis(const DKalvorinAnalysis&) = delete;
    DKalvorinAnalysis& operator=(const DKalvorinAnalysis&) = delete;

    const QString& ID() const { return fID; }
    const QString& Title() const { return fTitle; }
    bool Hidden() const { return fHidden; }
    bool AutoCalcStats() const { return fAutoCalcStats; }
    const QString& ResultsFilename() const { return fResultsFilename; }
    // Choice images that get no information button.
    const QStringList& NoLinkImageNames() const { return fNolinkImageNames; }
    DKnowledgeBase* KnowledgeBase() const { return fKB; }
    const DBossNodeList& Topics() const { return fTopics; }
    const DSimpleVarNodeList& DataTopics() const { return fDataTopics; }

    DSimpleVarNode* CurrentDataTopic() const { return fCurrentDataTopic; }
    void SetCurrentDataTopic(DSimpleVarNode* aTopic) { fCurrentDataTopic = aTopic; }
    int CurrentTab() const { return fCurrentTab; }
    void SetCurrentTab(int aTab) { fCurrentTab = aTab; }

    // The first data topic after the current one that has no data, is
    // neither skipped nor ignored, and can still change a result; null when
    // none is left.
    DSimpleVarNode* GetNextTopic();
    // How much aTopic can still change the result topics.
    double DataImpact(DBossNode* aTopic);
    bool GetHasData();
    void ClearData();
    void UnSkipAll();
    // Stores id.nTopics, id.nTopicsWithData and id.data_satisfaction.
    void UpdateStatsData();

    // The pages: a script section is run and its output expanded; a plain
    // introduction is expanded, a plain results page is returned as written.
    QString GetIntroPage();
    QString GetResultsPage();
    // Runs script lines in the analysis's engine and returns what they
    // printed, expanded. Errors are shown; the page is what was printed
    // before them.
    QString RunScript(const QStringList& aLines);
    // The question page of the current data topic (empty without one).
    QString QuestionPageHtml(bool aRightToLeft);

    // The global functions of the analysis's scripts (besides alert, print
    // and println); undefined when called without arguments.
    TBesenValue Meta(const TBesenArguments& aArguments) const;
    TBesenValue Option(const TBesenArguments& aArguments) const;
    // Runs the content's script of that name once per analysis.
    TBesenValue Include(const TBesenArguments& aArguments);
    TBesenValue ParseText(const TBesenArguments& aArguments);
    TBesenValue UsingRTL(const TBesenArguments& aArguments) const;

private:
    // The topic a definition line names: by name, else "id=text" by id.
    DBossNode* ResolveTopic(const QString& aLine) const;
    // The topics of a section's lines; a line that names nothing shows a message.
    void ReadTopicSection(const QString& aSection, DBossNodeList& aTopics) const;
    bool ReadOption(const QString& aKey);
    void CollectResultTopics();
    void CollectDataTopics();
    void SortDataTopics(const QString& aDataSort);
    // The impact of every data topic, formed again when the knowledge base changed.
    const QHash<const DBossNode*, double>& DataImpacts();
    double PlainDataImpact(DBossNode* aTopic);
    bool AnyTopicRequired() const;
    void RegisterScriptFunctions();
    QStringList SetUpScript();
    QString Page(const QString& aSection, const QString& aDefaultScript, bool anExpandPlain);

    DKalvorinApp& fApp;
    DKnowledgeBase* fKB = nullptr;
    DSimpleVarNode* fCurrentDataTopic = nullptr;
    int fCurrentTab = 0;
    QString fID;
    QString fTitle;
    bool fHidden = false;
    bool fAutoCalcStats = false;
    DBossNodeList fTopics{false};
    DSimpleVarNodeList fDataTopics{false};
    DBossNodeList fDataImpactTopics{false};
    TZorvDualIniFile fIni;
    // The output of print and println while a page script runs.
    QString fSB;
    std::unique_ptr<TBesenEngine> fBesen;
    QStringList fIncludedScripts;
    QStringList fNolinkImageNames;
    QString fResultsFilename;
    bool fResultTopicsListed = false;
    QHash<const DBossNode*, double> fImpacts;
    std::optional<quint64> fImpactsMark;
};
