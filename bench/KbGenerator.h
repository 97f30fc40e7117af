#pragma once
// Generated knowledge bases for the benchmarks, in three shapes:
// - tree: four goals, each over a tree of AND and OR nodes (fan-out 4) whose
//   leaves are variable holders of simple variables with one crisp argument;
// - diamond: twenty levels of goals, each goal's AND holding two holders of
//   one goal of the next level and one of another, so that a data topic
//   reaches a top goal by at least 2^20 paths, and the levels fan out so
//   that a top goal's cone spreads over the width;
// - proxy: six levels of goals whose networks hold four holders of random
//   topics of the levels below (goals or variables), so that most topics
//   are shown in several networks.
// The caller owns the knowledge base it gets.

#include "engine/core/DKnowledgeBase.h"

#include <QString>
#include <memory>
#include <vector>

enum class TKbShape { tree, diamond, proxy };

QString ShapeName(TKbShape aShape);

struct TGeneratedKb {
    std::unique_ptr<DKnowledgeBase> kb;
    // Every node of the knowledge base, topics included.
    qint64 nodes = 0;
};

// A knowledge base of about aNodes nodes.
TGeneratedKb GenerateKb(TKbShape aShape, qint64 aNodes);

// Gives two of every three simple variables a value, without change notices:
// for a knowledge base that is dirty all over, as a freshly read one is.
void AnswerMostVariables(DKnowledgeBase& aKB);
