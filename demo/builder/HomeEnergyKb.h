#pragma once
// The demo's knowledge base: a home energy check. Its structure (topics,
// choices, arguments, networks, constants) is written out in HomeEnergyKb.cpp;
// its texts in every language come from kb/<lang>.ini (TKbTexts).
//
// The caller owns the knowledge base. DSession must be set up.

#include <memory>

class DKnowledgeBase;
class TKbTexts;

// Raises EDemoContentError when a text is missing or a choice's words in one
// language could be mistaken for another choice.
std::unique_ptr<DKnowledgeBase> BuildHomeEnergyKb(const TKbTexts& aTexts);
