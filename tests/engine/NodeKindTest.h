#pragma once
// Shared pieces of the node kinds' tests: an input leaf whose value, data
// quality, weight, ignore flag and data dissatisfaction the test sets, case
// tables that build a node of a class id over such inputs through the
// factory, and record helpers.

#include "engine/core/DNode.h"
#include "engine/uKVEng_CreateNode.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

constexpr double EF = ERROR_FLAG;

class TInputNode final : public DNode {
public:
    TInputNode(DNode* aParent, double aValue, double aQuality) : DNode(aParent)
    {
        fValue = aValue;
        fDataQuality = aQuality;
    }
    QString GetName() const override { return QStringLiteral("input"); }
    double Evaluate() override
    {
        ++fAsked;
        BeginEvaluation();
        return fValue;
    }
    bool GetIgnore() const override { return fIgnored; }
    double DataDissatisfaction() override { return fDissatisfaction; }
    bool HasBooleanOutput() const override { return fBoolean; }
    void SetInputWeight(double aWeight) { fWeight = aWeight; }

    bool fIgnored = false;
    bool fBoolean = true;
    double fDissatisfaction = -1;
    int fAsked = 0;
};

struct TInput {
    double value;
    double quality = 1;
    double weight = 1;
    bool ignored = false;
    double dissatisfaction = -1;
};

struct TFreeNode {
    void operator()(DNode* aNode) const { aNode->Free(); }
};
using TNodePtr = std::unique_ptr<DNode, TFreeNode>;

inline TInputNode* AddInput(DNode* aParent, const TInput& anInput)
{
    auto* input = new TInputNode(aParent, anInput.value, anInput.quality);
    input->SetInputWeight(anInput.weight);
    input->fIgnored = anInput.ignored;
    input->fDissatisfaction = anInput.dissatisfaction;
    return input;
}

// A node of aClassID made by the factory under aParent, over the inputs.
inline DNode* MakeNode(qint32 aClassID, const std::vector<TInput>& anInputs, DNode* aParent = nullptr)
{
    DNode* node = TCreateNode::CreateNode(aClassID, aParent);
    for (const TInput& input : anInputs)
        AddInput(node, input);
    return node;
}

inline TInputNode* InputAt(const DNode* aNode, int anIndex)
{
    return static_cast<TInputNode*>(aNode->GetChild(anIndex));
}

constexpr int kAnyChoice = -2;
constexpr int kNoChoice = -1;

// One evaluation: the kind, its inputs, the expected value and data quality,
// and optionally the parent kind it hangs under and the child it chooses.
struct TKindCase {
    std::string name;
    qint32 kind;
    std::vector<TInput> inputs;
    double value;
    double quality;
    qint32 parentKind = 0;
    int chosen = kAnyChoice;
};

inline void CheckCase(const TKindCase& aCase)
{
    SCOPED_TRACE(aCase.name);
    TNodePtr parent(aCase.parentKind ? TCreateNode::CreateNode(aCase.parentKind, nullptr) : nullptr);
    DNode* node = MakeNode(aCase.kind, aCase.inputs, parent.get());
    TNodePtr owned(parent ? nullptr : node);
    const double value = node->Evaluate();
    if (aCase.value == EF) {
        EXPECT_EQ(value, EF);
    } else {
        EXPECT_DOUBLE_EQ(value, aCase.value);
    }
    EXPECT_DOUBLE_EQ(node->GetDataQuality(), aCase.quality);
    EXPECT_FALSE(node->Dirty());
    if (aCase.chosen == kNoChoice) {
        EXPECT_EQ(node->ChosenChild(), nullptr);
    } else if (aCase.chosen != kAnyChoice) {
        EXPECT_EQ(node->ChosenChild(), node->GetChild(aCase.chosen));
    }
}

// Every node of these tests is made dirty, as in a knowledge base.
class TNodeKindTest : public TEngineTest {
protected:
    void SetUp() override
    {
        TEngineTest::SetUp();
        DSession::gLastDirt = 1;
    }
};

// Reads one node record, class id first, through the factory; a node that
// fails half-way is freed.
inline TNodePtr ReadNode(TStream& aStream)
{
    const qint32 classID = aStream.ReadInt();
    TNodePtr node(TCreateNode::CreateNode(classID, nullptr));
    node->ReadBin(aStream);
    return node;
}

inline QByteArray RecordOf(const DNode& aNode)
{
    TMemoryStream stream;
    aNode.WriteBin(stream);
    return stream.Data();
}

// Every shorter prefix of a record fails to read, and leaves nothing behind.
inline void ExpectEveryPrefixFails(const QByteArray& aRecord)
{
    for (qsizetype n = 0; n < aRecord.size(); ++n) {
        TMemoryStream stream(aRecord.left(n));
        EXPECT_ANY_THROW(ReadNode(stream)) << "prefix of " << n << " bytes";
    }
}

// The record with its last Int32 (a placeholder) replaced by 1.
inline QByteArray WithLastIntSet(QByteArray aRecord)
{
    aRecord[aRecord.size() - 4] = 1;
    return aRecord;
}
