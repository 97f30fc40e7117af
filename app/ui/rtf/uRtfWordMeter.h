#pragma once
// TRtfWordMeter: the words of each paragraph as a layout sees them, the
// stretches between two places where a line may break. Laying out a word
// that does not fit its line costs, for each line it fills, a walk over the
// rest of the word, and more for each run of one format, script or direction
// in it: a long word costs the square of its length. So a paragraph whose
// longest word goes past either bound below is refused.
//
// The meter keeps the text of one paragraph at a time.

#include "app/ui/rtf/uRtfParser.h"

#include <QString>
#include <vector>

class TRtfWordMeter {
public:
    static constexpr int cMaxWordLetters = 1000;
    static constexpr int cMaxWordRuns = 100;

    void Text(const QString& aText, const TRtfCharFormat& aChar);
    // A picture stands in its line as one character of its own.
    void Picture();
    // Measures the words of the paragraph and starts the next; raises
    // ERtfReadError when one goes past a bound.
    void ParagraphEnd();

private:
    void MeasureWord(qsizetype aStart, qsizetype anEnd, std::size_t& aNextRun) const;

    QString fText;
    // Where a run of another format starts in fText, in order.
    std::vector<qsizetype> fRunStarts;
    TRtfCharFormat fFormat;
};
