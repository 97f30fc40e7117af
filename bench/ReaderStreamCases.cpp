// The compressed knowledge-base and module files at their worst: a file of
// a few hundred kB whose one text is a run of NUL characters inflates to
// hundreds of MB.

#include "bench/ReaderBenchCase.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/support/HugeText.h"


namespace {

// Stands for the huge text in the stream written around it.
const QString kMarker = QStringLiteral("\1huge text\1");

QByteArray compressedWithHugeText(const QByteArray& aPlain, qint64 aLength)
{
    // The same file is written over on each call.
    const QString file = ReaderBenchHome().filePath(QStringLiteral("huge.kvr"));
    WriteWithHugeText(file, aPlain, kMarker, aLength);
    QFile written(file);
    // An empty array stands for a file that could not be opened.
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

// The one goal's hint holds the marker, so the written stream has exactly one place where the huge
// text goes.
QByteArray knowledgeBaseWithHugeHint(qint64 aLength)
{
    StartReaderBenchSession();
    DKnowledgeBase kb;
    auto* goal = new DGoalNode(&kb, QStringLiteral("goal"));
    kb.AddTopic(goal);
    goal->SetHint(kMarker);
    TMemoryStream plain;
    kb.WriteBin(plain);
    return compressedWithHugeText(plain.Data(), aLength);
}

QString readKnowledgeBase(const QByteArray& aInput)
{
    try {
        const std::unique_ptr<DKnowledgeBase> kb =
            DSession::OpenKnowledgeBaseFromCompressedStream(std::make_unique<TMemoryStream>(aInput));
        // The goal at index 0 is the one topic written, and its hint's length shows how much of
        // the text was read back.
        return QStringLiteral("read: a hint of %1 characters").arg(kb->GetGoal(0)->GetHint().size());
    } catch (const Exception& e) {
        return QStringLiteral("refused: ") + e.Message();
    }
}

QByteArray moduleWithHugeTag(qint64 aLength)
{
    StartReaderBenchSession();
    DKnowledgeBase kb;
    kb.AddTopic(new DGoalNode(&kb, QStringLiteral("goal")));
    TKvRuntimeModule module(&kb);
    // The marker goes in as the default text of this tag, which readModule looks up by the same
    // name.
    module.textTags().SetDefaultTag(QStringLiteral("XHTML_PAGE_MESSAGE"), kMarker, QString());
    TMemoryStream plain;
    module.SaveToFile(plain);
    return compressedWithHugeText(plain.Data(), aLength);
}

QString readModule(const QByteArray& aInput)
{
    try {
        const DSession::TKvRuntimeModulePtr module =
            DSession::OpenRuntimeModuleFromCompressedStream(std::make_unique<TMemoryStream>(aInput));
        TZorvTagSourceType source;
        // The cast takes the tag to be a text tag, as it was written through textTags.
        const auto& tag = static_cast<const TZorvTextTagInfo&>(
            module->textTags().GetDefaultTag(QStringLiteral("XHTML_PAGE_MESSAGE"), source));
        return QStringLiteral("read: a tag of %1 characters").arg(tag.Text().size());
    } catch (const Exception& e) {
        return QStringLiteral("refused: ") + e.Message();
    }
}

}  // namespace

QList<TReaderBenchCase> StreamReaderCases()
{
    // Lengths of the NUL run, in characters; a smoke run uses one million.
    const QList<qint64> sizes{100'000'000, 200'000'000};
    return {
        {QStringLiteral("kb-huge-hint"), QStringLiteral("NUL characters in the one topic's hint"), sizes, 1'000'000,
         knowledgeBaseWithHugeHint, readKnowledgeBase},
        {QStringLiteral("module-huge-tag"), QStringLiteral("NUL characters in the module's one text tag"), sizes,
         1'000'000, moduleWithHugeTag, readModule},
    };
}
