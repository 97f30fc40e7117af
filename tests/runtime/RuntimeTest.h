#pragma once
// Fixture of the runtime tests: a fresh engine session with the runtime's
// opener registered, the user's folders in a temporary place (the session
// files go there), English texts for the messages the tests read, and a
// dialog handler that records every message and answers as told.
//
// The sample knowledge base: "score" (a number; its fuzzy argument maps 0
// to 100 onto false to true), "smoker" (a word; true when "yes") and "name"
// (a text no network uses); the goals "outcome" over score and "health"
// over smoker, and the group "goals" of both.

#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "foundation/ZorvDialogs.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/foundation/TempUserFolders.h"
#include "tests/support/QtPrinters.h"

#include <QHash>
#include <gtest/gtest.h>
#include <memory>

struct TSampleKb {
    std::unique_ptr<DKnowledgeBase> kb;
    DSimpleVarNode* score = nullptr;
    DSimpleVarNode* smoker = nullptr;
    DSimpleVarNode* name = nullptr;
    DGoalNode* outcome = nullptr;
    DGoalNode* health = nullptr;
    DGoalGroupNode* goals = nullptr;
};

TSampleKb MakeSampleKb();
// Gives a variable a number or a text as its value.
void Answer(DSimpleVarNode* aVariable, double aValue);
void Answer(DSimpleVarNode* aVariable, const QString& aValue);

class TRuntimeTest : public ::testing::Test, public TZorvDialogHandler {
protected:
    void SetUp() override;
    void TearDown() override;

    // The English texts of the messages the runtime tests read, with someTexts.
    void AddEnglishTexts(const QHash<QString, QString>& someTexts);
    // "error: text", "warning: text", "information: text", "confirmation: text".
    quint8 MessageDlg(TMsgDlgType aDlgType, const QString& aMsg, quint16 aButtons, quint8 aDefaultButton,
                      qint32 aHelpCtx) override;

    TTempUserFolders folders;
    QStringList messages;
    // What every message answers.
    quint8 answer = 0;

private:
    TZorvDialogHandler* fPreviousHandler = nullptr;
};

// The fixture with the sample knowledge base and a module in development
// mode over it.
class TSampleModuleTest : public TRuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new section of type T at the end of the module's sections.
    template <typename T>
    T* AddSection()
    {
        auto* section = new T(module.get());
        module->SetSection(module->SectionCount(), section);
        return section;
    }

    TSampleKb sample;
    std::unique_ptr<TKvRuntimeModule> module;
};
