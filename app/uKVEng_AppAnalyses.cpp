// The application object's analyses and session data.

#include "app/uKVEng_App.h"

#include "app/KvMessageBox.h"
#include "app/uKVEng_Analysis.h"
#include "app/uKVEng_SessionData.h"
#include "engine/core/DKnowledgeBase.h"
#include "foundation/ZorvStringUtils.h"

namespace {

// The log event for failures that are shown or noted and then swallowed; the two keys below are
// the user settings holding the saved answers and the ignored topics.
const QString kEatenEvent = QStringLiteral("eaten exception");
const QString kRestoreData = QStringLiteral("session.restore.data");
const QString kRestoreIgnored = QStringLiteral("session.restore.ignored");

}  // namespace

void DKalvorinApp::RebuildAnalyses()
{
    // The current analysis and each analysis's data topic are recorded by id before the map is
    // emptied, so that an analysis rebuilt under the same id gets them back.
    const QString currentID = fCurrentAnalysis ? fCurrentAnalysis->ID() : QString();
    // Cleared before fAnalyses.clear() destroys the object it points to; if loading the knowledge
    // base fails, it stays null.
    fCurrentAnalysis = nullptr;
    QHash<QString, DSimpleVarNode*> currentTopics;
    for (const auto& [id, analysis] : fAnalyses)
        currentTopics.insert(id, analysis->CurrentDataTopic());
    fAnalyses.clear();
    try {
        // Called for its effect of loading and keeping fKB; a thrown failure leaves fAnalyses
        // empty and fCurrentAnalysis null.
        GetKnowledgeBase();
    } catch (const Exception& e) {
        // Without its knowledge base no analysis can be offered; the rest of
        // the program goes on.
        const QString message = QStringLiteral("Unable to load the knowledge base: %1").arg(e.Message());
        TKvMessageBox::ShowMessage(message);
        Log(kEatenEvent, message);
        return;
    }
    for (const QString& row : fAppDb->AnalysisIds()) {
        const QString id = TZorvStringUtils::Trim(row);
        // Ids are trimmed, and blank or repeated ids are skipped, so rows " A" and "A" give one
        // analysis.
        if (id.isEmpty() || fAnalyses.count(id) > 0)
            continue;
        auto analysis = std::make_unique<DKalvorinAnalysis>(*this, id);
        if (const auto topic = currentTopics.constFind(id); topic != currentTopics.constEnd())
            analysis->SetCurrentDataTopic(*topic);
        if (id == currentID)
            fCurrentAnalysis = analysis.get();
        fAnalyses.emplace(id, std::move(analysis));
    }
}

DKalvorinAnalysis* DKalvorinApp::GetAnalysis(const QString& anId)
{
    if (const auto found = fAnalyses.find(anId); found != fAnalyses.end())
        return found->second.get();
    auto analysis = std::make_unique<DKalvorinAnalysis>(*this, anId);
    // Any id is accepted here and gets a new analysis on its first request, whether or not the
    // database lists it; later calls return that same object.
    return fAnalyses.emplace(anId, std::move(analysis)).first->second.get();
}

DKalvorinAnalysis* DKalvorinApp::RunAnalysis(const QString& anId)
{
    fCurrentAnalysis = GetAnalysis(anId);
    return fCurrentAnalysis;
}

void DKalvorinApp::ClearAnalyses()
{
    fCurrentAnalysis = nullptr;
    fAnalyses.clear();
}

void DKalvorinApp::UpdateAnalysesStatsData()
{
    for (const auto& [id, analysis] : fAnalyses) {
        if (analysis->AutoCalcStats())
            analysis->UpdateStatsData();
    }
}

QString DKalvorinApp::GetSessionData()
{
    return fKB ? TKvSessionData::GetSessionData(*fKB) : QString();
}

bool DKalvorinApp::SetSessionData(const QString& s)
{
    // Without a knowledge base there is nothing to restore into, and that counts as success.
    if (!fKB)
        return true;
    try {
        TKvSessionData::SetSessionData(*fKB, s);
        return true;
    } catch (const EConvertError& e) {
        const QString message = QStringLiteral("The saved answers cannot be restored: %1").arg(e.Message());
        TKvMessageBox::ShowMessage(message);
        Log(kEatenEvent, message);
        return false;
    }
}

QString DKalvorinApp::GetPhoneHomeData(bool aIgnoreMissingData)
{
    return TKvSessionData::GetPhoneHomeData(fKB.get(), GetAppSetting(QStringLiteral("app.guid")), aIgnoreMissingData);
}

QString DKalvorinApp::GetIgnoredTopics()
{
    return fKB ? TKvSessionData::GetIgnoredTopics(*fKB) : QString();
}

void DKalvorinApp::SetIgnoredTopics(const QString& s)
{
    if (fKB)
        TKvSessionData::SetIgnoredTopics(*fKB, s);
}

void DKalvorinApp::RestoreAnswers()
{
    if (!fKB)
        return;
    SetSessionData(GetUserSetting(kRestoreData));
    SetIgnoredTopics(GetUserSetting(kRestoreIgnored));
    // Restoring writes values into the knowledge base, which sets its data flag; clearing the flag
    // afterwards keeps restored answers from counting as changes.
    fKB->DirtyData(false);
}

// The knowledge base's data flag: every value and ignore notice sets it, and
// so does a skipped flag that changes.
bool DKalvorinApp::AnswersChanged() const
{
    return fKB && fKB->HasDirtyData();
}

int DKalvorinApp::AnswersNotWritten() const
{
    // For each of the two settings, the value in the file is compared with the current setting,
    // and the changed topics of both are joined before they are counted.
    return int((TKvSessionData::TopicsChanged(fUserDb->SettingInFile(kRestoreData), fUserDb->Setting(kRestoreData)) +
                TKvSessionData::TopicsChanged(fUserDb->SettingInFile(kRestoreIgnored), fUserDb->Setting(kRestoreIgnored)))
                   .size());
}

void DKalvorinApp::KeepAnswers()
{
    if (!fKB)
        return;
    // The flag is cleared when the answers are handed to SetSettingsLater, before they reach the
    // file; AnswersNotWritten compares the file with the settings.
    fKB->DirtyData(false);
    fUserDb->SetSettingsLater({{kRestoreData, GetSessionData()}, {kRestoreIgnored, GetIgnoredTopics()}});
}
