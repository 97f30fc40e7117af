#pragma once
// A content database around a generated knowledge base, for the benchmarks
// of the application and of the window: an analysis "analysis.bench" of the
// first four goals of the top level in impact order with a plain
// introduction, hints on every question and a glossary, in English, and
// home, help and options pages with a language menu in English and German.

#include "bench/KbGenerator.h"

#include <QString>

// Writes the content file for a knowledge base of about aTopics topics;
// with aChoices above 0, every question offers that many numeric choices.
void WriteGeneratedContent(const QString& aFileName, TKbShape aShape, qint64 aTopics, int aChoices);
