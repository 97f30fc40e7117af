#pragma once
// The host controller of a runtime module: the program that shows a module's
// pages opens topics, documents, hyperlinks and table monitors for it, and
// asks the user for the file name of a data export. The engine and the
// runtime only call it; a host implements it and assigns fActiveController
// for as long as the controller lives (nothing here assigns or frees it).
// While none is assigned, the commands that need one do nothing.

#include <QString>
#include <QtGlobal>

class DDocuObject;
class DBossNode;
class DKnowledgeBase;
class TDbTableInfo;

class KVEng_ActionController {
public:
    virtual ~KVEng_ActionController() = default;

    // The host's controller, borrowed; none by default.
    static KVEng_ActionController* fActiveController;

    virtual void OpenDbMonitor(DKnowledgeBase* aKB, TDbTableInfo* aTable) = 0;
    virtual void OpenTopic(DBossNode* aTopic, qint32 aView) = 0;
    virtual void OpenDocs(DDocuObject* anObject, const QString& aDocName, qint32 aView, qint32 anOptions) = 0;
    virtual void OpenHyperLink(const QString& aLink) = 0;
    // aKB is leaving the session, possibly in the middle of being freed:
    // compare the pointer, never use it.
    virtual void CloseKbWindows(DKnowledgeBase* aKB) = 0;
    // aTable is about to be freed.
    virtual void CloseDbTableMonitor(TDbTableInfo* aTable) = 0;
    // The file a data export goes to; the empty text cancels.
    virtual QString GetDataExportFilename() = 0;
};
