// Submitted forms are outside input: the first line of the input chooses
// the page (none, a question, a whole data page, the summary), the other
// lines are the form's name=value fields. Every form is applied or refused
// without a crash, and runs no command but those the page offered, none of
// which calls the host or writes a file: a host that aborts when called and
// an empty folder of session files catch any other. Each field is also
// taken apart as a command line.

#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ActionController.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimeScriptLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <memory>

namespace {

class TAbortingHost : public KVEng_ActionController {
public:
    void OpenDbMonitor(DKnowledgeBase*, TDbTableInfo*) override { std::abort(); }
    void OpenTopic(DBossNode*, qint32) override { std::abort(); }
    void OpenDocs(DDocuObject*, const QString&, qint32, qint32) override { std::abort(); }
    void OpenHyperLink(const QString&) override { std::abort(); }
    void CloseKbWindows(DKnowledgeBase*) override {}
    void CloseDbTableMonitor(TDbTableInfo*) override {}
    QString GetDataExportFilename() override { std::abort(); }
};

// Where session files and session-variable files go; no form may make it.
QString gSessionFolder;

struct TFormPage {
    std::unique_ptr<DKnowledgeBase> kb;
    std::unique_ptr<TKvRuntimeModule> module;
};

// Three questions, a message page before them and a summary after, with the
// page the first character of aChoice names made current.
TFormPage makePage(QChar aChoice)
{
    TFormPage page;
    page.kb = std::make_unique<DKnowledgeBase>();
    DKnowledgeBase* kb = page.kb.get();
    for (const char* name : {"score", "smoker", "name"})
        kb->AddTopic(new DSimpleVarNode(kb, QString::fromLatin1(name)));
    page.kb->GetNamedObject(QStringLiteral("score"))->SetRequired(true);
    page.module = std::make_unique<TKvRuntimeModule>(kb);
    TKvRuntimeModule& module = *page.module;
    auto* intro = new TKvRuntimeMsgSection(&module);
    module.SetSection(0, intro);
    intro->SetItem(0, new TKvRuntimeMessageItem(intro));
    auto* summary = new TKvRuntimeSummarySection(&module);
    for (int i = 0; i < kb->VarCount(); ++i)
        summary->SetItem(i, new TKvRuntimeSummaryItem(summary, kb->GetVar(i)));
    module.SetSection(1, summary);
    module.UpdateDataSections();
    module.TopicToDataItem(kb->GetNamedObject(QStringLiteral("smoker")))->propRequired().SetAsBoolean(true);
    switch (aChoice.unicode() % 4) {
    case 1:
        module.MakeCurrent(module.TopicToDataItem(kb->GetNamedObject(QStringLiteral("score"))));
        break;
    case 2:
        module.MakeCurrent(module.GetSection(1));
        break;
    case 3:
        module.MakeCurrent(summary);
        break;
    default:
        break;
    }
    const QString form = QStringLiteral(
        "<form><input type=\"hidden\" name=\"ok_cmd\" value=\"MoveToDbRecord(people,$table_recordno_choice)\">"
        "<input type=\"hidden\" name=\"apply_cmd\" value=\"GotoTopic(name)\">"
        "<input type=\"hidden\" name=\"skip_cmd\" value=\"GoToNextPage\"></form>");
    for (const char* pageTag : {"XHTML_PAGE_MESSAGE", "XHTML_PAGE_DATA", "XHTML_PAGE_SUMMARY"})
        module.textTags().SetDefaultTag(QString::fromLatin1(pageTag), form, QString());
    module.CurrentPage();
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A login form posts to the module's empty server address, which fails
    // before anything leaves the machine; files go to a folder of the run's own.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString home = base + QStringLiteral("/quenlar-fuzz-form-post");
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    TFormatSettings::InitUser();
    DSession::Init();
    TKvRuntimeDeployment deployment;
    deployment.Timeouts = {200, 200, 500, 500};
    TKvRuntimeModule::SetDeployment(deployment);
    static TAbortingHost host;
    KVEng_ActionController::fActiveController = &host;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)).split(u'\n');
    const QString first = lines.takeFirst();
    TFormPage page = makePage(first.isEmpty() ? QChar() : first.front());
    TKvRuntimeModule& module = *page.module;
    if (gSessionFolder.isEmpty()) {
        gSessionFolder = QFileInfo(module.SessionFilename()).path();
        QDir(gSessionFolder).removeRecursively();
    }
    for (const QString& line : lines)
        TKvRuntimeScriptLine(module, line);
    try {
        module.ProcessFormPost(lines);
    } catch (const Exception&) {
    }
    if (QDir(gSessionFolder).exists())
        std::abort();
    page.module.reset();
    page.kb.reset();
    DSession::ClearPendingChangeNotices();
    return 0;
}
