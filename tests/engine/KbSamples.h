#pragma once
// Knowledge bases for the stream tests: one that uses every node kind,
// proxies of every kind, a goal group, choices, arguments, documents in
// several languages and valued constants; and helpers to save and read them.

#include "engine/core/DKnowledgeBase.h"
#include "foundation/ZorvStream.h"

#include <QByteArray>
#include <memory>

// The class ids of every node kind the sample holds (topics included).
extern const QList<qint32> kEveryKind;

// The caller owns the knowledge base (freed with delete, or through a
// unique_ptr).
std::unique_ptr<DKnowledgeBase> MakeEveryKindKB();

// The uncompressed stream of aKB (which the save marks clean).
QByteArray SavedStream(DKnowledgeBase& aKB);
