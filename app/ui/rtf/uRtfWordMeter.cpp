/*
 * Collects one paragraph's text as the RTF reading feeds it in, noting where the character format
 * changes and where a picture stands. At the paragraph's end it cuts the text at the places Qt's
 * line boundary finder allows a break, and checks each piece against the letter and run bounds.
 * Text and Picture only append to fText and fRunStarts, and ParagraphEnd measures both and then
 * empties them, so the calls must come in the paragraph's own order. A single cursor into
 * fRunStarts is carried from word to word, because both the words and the run starts only move
 * forward.
 */
#include "app/ui/rtf/uRtfWordMeter.h"

#include <QTextBoundaryFinder>

namespace {

// Characters of no script of their own, or marks, join the run they are in;
// digits after letters written right to left take a direction level of
// their own.
constexpr int kNoScript = -1;
constexpr int kDigitsAfterRightToLeft = -2;

bool JoinsItsRun(QChar::Script aScript)
{
    return aScript == QChar::Script_Common || aScript == QChar::Script_Inherited || aScript == QChar::Script_Unknown;
}

bool RightToLeft(QChar::Direction aDirection)
{
    return aDirection == QChar::DirR || aDirection == QChar::DirAL;
}

}  // namespace

void TRtfWordMeter::Text(const QString& aText, const TRtfCharFormat& aChar)
{
    if (aText.isEmpty())
        return;
    // A run starts only where the format differs from the text before it. A paragraph's first text
    // starts none, because MeasureWord already counts a word's first run as 1.
    if (!fText.isEmpty() && !(aChar == fFormat))
        fRunStarts.push_back(fText.size());
    fFormat = aChar;
    fText += aText;
}

void TRtfWordMeter::Picture()
{
    // The picture's character gets a run start on each side, so it is a run of its own. Text after
    // it starts another run even when its format is unchanged.
    fRunStarts.push_back(fText.size());
    fText += QChar::ObjectReplacementCharacter;
    fRunStarts.push_back(fText.size());
}

void TRtfWordMeter::ParagraphEnd()
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, fText);
    std::size_t nextRun = 0;
    qsizetype start = 0;
    // Each pair of consecutive boundaries is one word, its trailing spaces included. The loop ends
    // when toNextBoundary finds no further boundary.
    for (qsizetype end = breaks.toNextBoundary(); end > 0; end = breaks.toNextBoundary()) {
        MeasureWord(start, end, nextRun);
        start = end;
    }
    // Both are emptied so that the next paragraph starts with no text and no run starts.
    fText.clear();
    fRunStarts.clear();
}

void TRtfWordMeter::MeasureWord(qsizetype aStart, qsizetype anEnd, std::size_t& aNextRun) const
{
    // Spaces at the end of a word hang past the line's end.
    qsizetype letters = anEnd - aStart;
    // Trailing spaces hang past the line and are not counted: a word "abc" followed by two spaces
    // spans 5 characters but has 3 letters.
    while (letters > 0 && fText[aStart + letters - 1].isSpace())
        --letters;
    if (letters > cMaxWordLetters)
        throw ERtfReadError(QStringLiteral("The RTF document holds a word of more than %1 letters with no place to "
                                           "break its line.")
                                .arg(cMaxWordLetters));
    // Earlier words have already passed the run starts before this word. Each start inside the
    // word, after its first character, adds a run; a start equal to aStart only marks where the
    // word begins. Example: a word spanning 10 to 20 with starts at 10 and 15 gives 2 runs.
    int runs = 1;
    while (aNextRun < fRunStarts.size() && fRunStarts[aNextRun] < anEnd) {
        if (fRunStarts[aNextRun] > aStart)
            ++runs;
        ++aNextRun;
    }
    int script = kNoScript;
    bool rightToLeft = false;
    // Each change of script between characters that have a script adds a run. Common, inherited
    // and unknown characters are skipped, except digits after a right-to-left letter, which count
    // as a script of their own. Hebrew, then "12", then Hebrew goes Hebrew to digits to Hebrew and
    // adds 2 runs.
    for (qsizetype i = aStart; i < anEnd; ++i) {
        char32_t code = fText[i].unicode();
        // A surrogate pair is read as one code point so that a character outside the basic plane
        // gets its real script and direction. A lone surrogate is looked at by itself.
        if (fText[i].isHighSurrogate() && i + 1 < anEnd && fText[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(fText[i], fText[i + 1]);
            ++i;
        }
        const QChar::Direction direction = QChar::direction(code);
        int next = QChar::script(code);
        if (JoinsItsRun(QChar::script(code))) {
            const bool digit = direction == QChar::DirEN || direction == QChar::DirAN;
            if (!digit || !rightToLeft)
                continue;
            next = kDigitsAfterRightToLeft;
        } else {
            // Only characters with a script of their own set the direction, so digits after a
            // right-to-left letter and a space still count as right-to-left digits.
            rightToLeft = RightToLeft(direction);
        }
        if (script != kNoScript && next != script)
            ++runs;
        script = next;
    }
    if (runs > cMaxWordRuns)
        throw ERtfReadError(QStringLiteral("The RTF document holds a word of more than %1 runs of different formats, "
                                           "scripts or directions.")
                                .arg(cMaxWordRuns));
}
