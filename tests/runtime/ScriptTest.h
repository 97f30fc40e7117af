#pragma once
// Fixture of the tests of scripts and form posts: the sample module with a
// message section "Intro" (items "first" and "second"), the data section the
// module makes in front of the summary section "Results", a host controller
// that records every call, and English texts for the messages the commands
// give.

#include "engine/core/DDocuObject.h"
#include "engine/uKVEng_ActionController.h"
#include "engine/uKVEng_DbLink.h"
#include "engine/uKVEng_DbSources.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"

#include <QStringList>

// A host controller that records each call as a line and answers the export
// file name it was given.
class TRecordingController : public KVEng_ActionController {
public:
    TRecordingController() { fActiveController = this; }
    ~TRecordingController() override { fActiveController = nullptr; }
    TRecordingController(const TRecordingController&) = delete;
    TRecordingController& operator=(const TRecordingController&) = delete;

    void OpenDbMonitor(DKnowledgeBase*, TDbTableInfo* aTable) override
    {
        calls << QStringLiteral("OpenDbMonitor ") + aTable->tableName();
    }
    void OpenTopic(DBossNode* aTopic, qint32 aView) override
    {
        calls << QStringLiteral("OpenTopic %1 %2").arg(aTopic->GetName()).arg(aView);
    }
    void OpenDocs(DDocuObject* anObject, const QString& aDocName, qint32 aView, qint32 anOptions) override
    {
        calls << QStringLiteral("OpenDocs %1 %2 %3 %4").arg(anObject->GetName(), aDocName).arg(aView).arg(anOptions);
    }
    void OpenHyperLink(const QString& aLink) override { calls << QStringLiteral("OpenHyperLink ") + aLink; }
    void CloseKbWindows(DKnowledgeBase*) override { calls << QStringLiteral("CloseKbWindows"); }
    void CloseDbTableMonitor(TDbTableInfo* aTable) override
    {
        calls << QStringLiteral("CloseDbTableMonitor ") + aTable->tableName();
    }
    QString GetDataExportFilename() override
    {
        calls << QStringLiteral("GetDataExportFilename");
        return exportFile;
    }

    QStringList calls;
    QString exportFile;
};

class TScriptTest : public TSampleModuleTest {
protected:
    void SetUp() override;

    // The page as "section title/item title", "section title/" or "/".
    QString Page() const;
    QString Text(const QString& aVariable) const { return module->GetSessionVariableAsString(aVariable); }
    // The message a command raised; empty when it raised none.
    QString Raised(const QString& aLine);

    TRecordingController host;
    TKvRuntimeMsgSection* intro = nullptr;
    TKvRuntimeSummarySection* results = nullptr;
};
