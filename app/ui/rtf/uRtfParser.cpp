/*
 * Reads an RTF byte stream and reports its text, paragraph ends, table cells and rows, and
 * pictures to a TRtfSink. TRtfTokenizer splits the bytes into braces, control words and symbols,
 * \'hh bytes and text runs. TParser keeps a stack of group states: each '{' pushes a copy of the
 * enclosing state, and every token is routed by the destination of the innermost group. Text bytes
 * collect in a run, decoded with the current font's code page, and go to the sink with the font
 * and colour tables resolved before any word that may change the format. Parsing stops at the end
 * of the outermost group or of the input, and ends with DocumentEnd.
 */
#include "app/ui/rtf/uRtfParser.h"

#include "app/ui/rtf/uRtfCodePages.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// ---- Tokens -------------------------------------------------------------

enum class TTokenKind { GroupStart, GroupEnd, Word, Symbol, HexByte, Text, End };

struct TToken {
    explicit TToken(TTokenKind aKind = TTokenKind::End) : kind(aKind) {}

    TTokenKind kind;
    QByteArray word;    // control word, or the text of a Text token
    int param = 0;      // parameter of a control word, the byte of a HexByte
    bool hasParam = false;
    char symbol = 0;    // control symbol
};

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for a byte that is not a hex digit. Callers use that to reject a bad \'hh and to skip
// spaces in picture data.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Holds a reference to the bytes, so they must outlive it; fPos only ever moves forward.
class TRtfTokenizer {
public:
    explicit TRtfTokenizer(const QByteArray& aRtf) : fRtf(aRtf) {}

    TToken Next()
    {
        while (fPos < fRtf.size()) {
            const char c = fRtf[fPos];
            // Line breaks and NUL bytes between tokens are dropped; they never become text or
            // paragraph ends.
            if (c == '\r' || c == '\n' || c == '\0') {
                ++fPos;
                continue;
            }
            if (c == '{' || c == '}') {
                ++fPos;
                return TToken(c == '{' ? TTokenKind::GroupStart : TTokenKind::GroupEnd);
            }
            if (c == '\\')
                return Control();
            return TextRun();
        }
        return TToken();
    }

    // The bytes of \binN; more than the input holds is no RTF.
    QByteArray Binary(int aCount)
    {
        // With 10 bytes left, \bin20 throws instead of reading past the end. A negative count
        // throws too.
        if (aCount < 0 || aCount > fRtf.size() - fPos)
            throw ERtfReadError(QStringLiteral("The RTF document's binary data runs past its end."));
        const QByteArray bytes = fRtf.mid(fPos, aCount);
        fPos += aCount;
        return bytes;
    }

private:
    // Letters past 32 are still consumed but not kept, so an overlong word cannot grow the token.
    static constexpr int cMaxWordLength = 32;
    static constexpr qint64 cMaxParam = 2147483647;

    TToken Control()
    {
        ++fPos;
        // A backslash as the last byte ends the input.
        if (fPos >= fRtf.size())
            return TToken();
        const char c = fRtf[fPos];
        if (c == '\'') {
            ++fPos;
            const int high = fPos < fRtf.size() ? HexValue(fRtf[fPos]) : -1;
            const int low = fPos + 1 < fRtf.size() ? HexValue(fRtf[fPos + 1]) : -1;
            // Without two hex digits, the backslash and quote are dropped and tokenizing resumes
            // at the byte after the quote, so in \'g1 the g1 becomes text.
            if (high < 0 || low < 0)
                return Next();
            fPos += 2;
            TToken token(TTokenKind::HexByte);
            token.param = high * 16 + low;
            return token;
        }
        // Any non-letter after the backslash is a control symbol, including *, ~, a line break and
        // a digit.
        if (!IsLetter(c)) {
            ++fPos;
            TToken token(TTokenKind::Symbol);
            token.symbol = c;
            return token;
        }
        TToken token(TTokenKind::Word);
        while (fPos < fRtf.size() && IsLetter(fRtf[fPos])) {
            if (token.word.size() < cMaxWordLength)
                token.word += fRtf[fPos];
            ++fPos;
        }
        // A minus counts only when a digit follows it, so after \li- the minus is left for the
        // next token.
        const bool negative = fPos + 1 < fRtf.size() && fRtf[fPos] == '-' && IsDigit(fRtf[fPos + 1]);
        if (negative)
            ++fPos;
        qint64 value = 0;
        while (fPos < fRtf.size() && IsDigit(fRtf[fPos])) {
            // Capping at each digit keeps the value within int: \fs99999999999 yields 2147483647.
            value = std::min(cMaxParam, value * 10 + (fRtf[fPos] - '0'));
            token.hasParam = true;
            ++fPos;
        }
        // With no digits, hasParam stays false and the parameter is 0.
        token.param = int(negative ? -value : value);
        // One space after a control word delimits it and is not text; a second space is text.
        if (fPos < fRtf.size() && fRtf[fPos] == ' ')
            ++fPos;
        return token;
    }

    TToken TextRun()
    {
        const qsizetype start = fPos;
        while (fPos < fRtf.size()) {
            const char c = fRtf[fPos];
            // A line break or NUL ends the run, so one stretch of text may arrive as several
            // tokens.
            if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n' || c == '\0')
                break;
            ++fPos;
        }
        TToken token(TTokenKind::Text);
        token.word = fRtf.mid(start, fPos - start);
        return token;
    }

    const QByteArray& fRtf;
    qsizetype fPos = 0;
};

// ---- Group state --------------------------------------------------------

enum class TDestination { Text, Skip, FontTable, ColorTable, Picture };

struct TCharState {
    TRtfCharFormat format;  // without font and colours, which are indices here
    int font = -1;          // -1: the document's default font
    int color = 0;          // 0: automatic
    int background = 0;
};

// Each '{' pushes a copy of the enclosing group's state, so an inner group inherits it and its
// changes are undone at '}'.
struct TGroupState {
    TDestination destination = TDestination::Text;
    TCharState character;
    TRtfParagraphFormat paragraph;
    int unicodeSkip = 1;
};

// codePage 0 means the charset implies no code page and the document's applies. familyNumber
// numbers the distinct family names.
struct TFont {
    QString family;
    int familyNumber = -1;
    int codePage = 0;
};

int Clamp(int aValue, int aLow, int aHigh)
{
    return std::clamp(aValue, aLow, aHigh);
}

// Word processors write indents up to 22 inches.
int Twips(const TToken& aToken)
{
    return Clamp(aToken.param, -31680, 31680);
}

// \b and \b1 turn a toggle on, and \b0 turns it off.
bool IsOn(const TToken& aToken)
{
    return !aToken.hasParam || aToken.param != 0;
}

// Groups whose text is not part of the document.
const QSet<QByteArray>& SkippedDestinations()
{
    static const QSet<QByteArray> words{
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "annotation", "atnid", "atnauthor", "fldinst", "nonshppict", "xe", "tc", "txe", "rxe",
        "template", "filetbl", "listtable", "listoverridetable", "revtbl", "rsidtbl", "pgdsctbl", "themedata",
        "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "mmathPr", "bkmkstart", "bkmkend",
        "fchars", "lchars", "pnseclvl", "listpicture", "private", "docvar", "userprops", "ftnsep", "ftnsepc",
        "ftncn", "aftnsep", "aftnsepc", "aftncn", "comment", "objdata", "generator"};
    return words;
}

// Control words that stand for one character.
std::optional<char16_t> SpecialCharacter(const QByteArray& aWord)
{
    static const QHash<QByteArray, char16_t> characters{
        {"tab", u'\t'},      {"line", 0x2028},     {"emdash", 0x2014},    {"endash", 0x2013},
        {"emspace", 0x2003}, {"enspace", 0x2002},  {"qmspace", 0x2005},   {"bullet", 0x2022},
        {"lquote", 0x2018},  {"rquote", 0x2019},   {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
        {"zwj", 0x200D},     {"zwnj", 0x200C},     {"ltrmark", 0x200E},   {"rtlmark", 0x200F},
        {"nestcell", u'\t'}};
    const auto found = characters.constFind(aWord);
    if (found == characters.constEnd())
        return std::nullopt;
    return found.value();
}

// An escaped brace or backslash stands for itself. ~, _ and - give a non-breaking space, a
// non-breaking hyphen and a soft hyphen. Any other symbol gives nothing.
std::optional<char16_t> SymbolCharacter(char aSymbol)
{
    switch (aSymbol) {
    case '\\':
    case '{':
    case '}':
        return char16_t(aSymbol);
    case '~': return char16_t(0x00A0);
    case '_': return char16_t(0x2011);
    case '-': return char16_t(0x00AD);
    default: return std::nullopt;
    }
}

// A surrogate without its partner cannot be shown.
QString WithoutLoneSurrogates(QString aText)
{
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar c = aText[i];
        if (c.isHighSurrogate() && i + 1 < aText.size() && aText[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            aText[i] = QChar::ReplacementCharacter;
    }
    return aText;
}

// ---- The parser ---------------------------------------------------------

class TParser {
public:
    TParser(const QByteArray& aRtf, TRtfSink& aSink) : fTokens(aRtf), fSink(aSink) {}

    void Run()
    {
        for (;;) {
            const TToken token = fTokens.Next();
            // Both flags hold for the one token that follows: \* counts only as the first token of
            // a group, and it marks only the next control word as ignorable.
            const bool firstInGroup = std::exchange(fFirstInGroup, false);
            const bool ignorable = std::exchange(fIgnorable, false);
            switch (token.kind) {
            case TTokenKind::End:
                Finish();
                return;
            case TTokenKind::GroupStart:
                GroupStart();
                break;
            case TTokenKind::GroupEnd:
                // Once the outermost group closes, the rest of the input is not read.
                if (!GroupEnd()) {
                    Finish();
                    return;
                }
                break;
            case TTokenKind::Word:
                Word(token, ignorable);
                break;
            case TTokenKind::Symbol:
                if (token.symbol == '*' && firstInGroup)
                    fIgnorable = true;
                else
                    Symbol(token.symbol);
                break;
            case TTokenKind::HexByte:
                // A \'hh byte is passed on as one escaped byte. In the font table an escaped ; is
                // part of the name, and in picture data it is ignored.
                Bytes(QByteArray(1, char(token.param)), true);
                break;
            case TTokenKind::Text:
                Bytes(token.word, false);
                break;
            }
        }
    }

private:
    // Callers check that the stack is non-empty first.
    TGroupState& State() { return fStack.back(); }

    void GroupStart()
    {
        Flush();
        // The first '{' pushes a default state; each later one copies the top of the stack, up to
        // cMaxGroupDepth groups deep.
        if (fStack.empty()) {
            fStack.emplace_back();
        } else {
            if (int(fStack.size()) >= TRtfParser::cMaxGroupDepth)
                throw ERtfReadError(QStringLiteral("The RTF document nests its groups more than %1 deep.")
                                        .arg(TRtfParser::cMaxGroupDepth));
            fStack.push_back(fStack.back());
        }
        fFirstInGroup = true;
        fUnicodeSkipLeft = 0;
    }

    // False when the outer group has ended.
    bool GroupEnd()
    {
        Flush();
        if (fStack.empty())
            return false;
        // The outermost group's paragraph format is kept for DocumentEnd.
        if (fStack.size() == 1)
            fOuterParagraph = State().paragraph;
        const TDestination ending = State().destination;
        // The last font table entry may lack its ';', so it is committed here.
        if (ending == TDestination::FontTable)
            CommitFont();
        // Only the group that started \pict emits the picture. In {\pict{\picprop ...}...} the
        // inner group also has the picture destination, but it ends one level deeper.
        if (ending == TDestination::Picture && int(fStack.size()) == fPictureDepth)
            EmitPicture();
        fStack.pop_back();
        fUnicodeSkipLeft = 0;
        return !fStack.empty();
    }

    void Finish()
    {
        Flush();
        // When the input ends with groups still open, the innermost group's paragraph format is
        // reported.
        fSink.DocumentEnd(fStack.empty() ? fOuterParagraph : State().paragraph);
    }

    // A control word, a control symbol or \'hh after \uN stands in for the
    // character; it is dropped.
    bool SkippedAfterUnicode()
    {
        if (fUnicodeSkipLeft <= 0)
            return false;
        --fUnicodeSkipLeft;
        return true;
    }

    void Word(const TToken& aToken, bool aIgnorable)
    {
        // \bin is handled ahead of every other check, so its bytes are jumped over even in skipped
        // groups and are never tokenized. They are kept only inside a picture, and \bin without a
        // parameter reads no bytes.
        if (aToken.word == "bin") {
            const QByteArray data = fTokens.Binary(aToken.hasParam ? aToken.param : 0);
            if (!fStack.empty() && State().destination == TDestination::Picture)
                fPicture.Data += data;
            return;
        }
        if (fStack.empty() || State().destination == TDestination::Skip)
            return;
        if (SkippedAfterUnicode())
            return;
        // Destination words are checked before the per-destination handlers, so \fonttbl or an
        // unknown \* word switches even a group that is inside a table.
        if (Destination(aToken.word, aIgnorable))
            return;
        switch (State().destination) {
        case TDestination::FontTable:
            FontTableWord(aToken);
            break;
        case TDestination::ColorTable:
            ColorTableWord(aToken);
            break;
        case TDestination::Picture:
            PictureWord(aToken);
            break;
        case TDestination::Text:
            TextWord(aToken);
            break;
        case TDestination::Skip:
            break;
        }
    }

    // True when the word starts a destination (or an unknown \* one).
    bool Destination(const QByteArray& aWord, bool aIgnorable)
    {
        TGroupState& state = State();
        if (aWord == "fonttbl") {
            state.destination = TDestination::FontTable;
        } else if (aWord == "colortbl") {
            state.destination = TDestination::ColorTable;
        } else if (aWord == "pict") {
            // A \pict outside text, for example inside the font table, is swallowed without
            // starting a picture.
            if (state.destination != TDestination::Text)
                return true;
            Flush();
            state.destination = TDestination::Picture;
            fPicture = TRtfPicture();
            // The scale, the pending hex digit and the group depth are reset for each picture.
            fPictureScale = {100, 100};
            fPictureHexHigh = -1;
            fPictureDepth = int(fStack.size());
        } else if (SkippedDestinations().contains(aWord) || (aIgnorable && aWord != "shppict")) {
            // \*\shppict is the one ignorable destination that is kept, so its picture is read.
            // nonshppict is in the skip list, so the alternative picture is not read a second
            // time.
            Flush();
            state.destination = TDestination::Skip;
        } else {
            // Any other word, such as \rtf, is handled by the current destination.
            return false;
        }
        return true;
    }

    void TextWord(const TToken& aToken)
    {
        const QByteArray& word = aToken.word;
        if (word == "u") {
            const int code = aToken.param < 0 ? aToken.param + 65536 : aToken.param;
            AppendCharacter(QChar(char16_t(code & 0xFFFF)));
            fUnicodeSkipLeft = State().unicodeSkip;
            return;
        }
        if (word == "uc") {
            State().unicodeSkip = Clamp(aToken.param, 0, 16);
            return;
        }
        if (const std::optional<char16_t> c = SpecialCharacter(word)) {
            AppendCharacter(QChar(*c));
            return;
        }
        // The text so far is flushed before any word that may change the format or end a
        // paragraph, so it keeps the format it was written in.
        Flush();
        // \par, \sect, \page and \nestrow all end a paragraph.
        if (word == "par" || word == "sect" || word == "page" || word == "nestrow")
            fSink.ParagraphEnd(State().paragraph);
        else if (word == "cell")
            fSink.CellEnd(State().paragraph);
        else if (word == "row")
            fSink.RowEnd();
        else if (!CharacterWord(aToken) && !ParagraphWord(aToken))
            DocumentWord(aToken);
    }

    bool CharacterWord(const TToken& aToken)
    {
        const QByteArray& word = aToken.word;
        TCharState& c = State().character;
        if (word == "plain")
            c = TCharState();
        else if (word == "b")
            c.format.Bold = IsOn(aToken);
        else if (word == "i")
            c.format.Italic = IsOn(aToken);
        else if (word == "ulnone")
            c.format.Underline = false;
        else if (word.startsWith("ul") && word != "ulc")
            c.format.Underline = IsOn(aToken);
        else if (word == "strike" || word == "striked")
            c.format.StrikeOut = IsOn(aToken);
        else if (word == "fs")
            c.format.FontSizeHalfPoints = aToken.hasParam ? Clamp(aToken.param, 2, 3276) : 0;
        else if (word == "cf")
            c.color = aToken.param;
        else if (word == "cb" || word == "highlight")
            c.background = aToken.param;
        else if (word == "f")
            c.font = aToken.param;
        else if (word == "super")
            c.format.VerticalAlign = 1;
        else if (word == "sub")
            c.format.VerticalAlign = -1;
        else if (word == "nosupersub")
            c.format.VerticalAlign = 0;
        else
            return false;
        return true;
    }

    // \pard resets every paragraph setting, InTable included. Indents and spacing go through
    // Twips, so \li40000 gives 31680.
    bool ParagraphWord(const TToken& aToken)
    {
        const QByteArray& word = aToken.word;
        TRtfParagraphFormat& p = State().paragraph;
        if (word == "pard")
            p = TRtfParagraphFormat();
        else if (word == "ql")
            p.Alignment = TRtfParagraphFormat::Left;
        else if (word == "qc")
            p.Alignment = TRtfParagraphFormat::Center;
        else if (word == "qr")
            p.Alignment = TRtfParagraphFormat::Right;
        else if (word == "qj")
            p.Alignment = TRtfParagraphFormat::Justify;
        else if (word == "li" || word == "lin")
            p.LeftIndent = Twips(aToken);
        else if (word == "ri" || word == "rin")
            p.RightIndent = Twips(aToken);
        else if (word == "fi")
            p.FirstLineIndent = Twips(aToken);
        else if (word == "sb")
            p.SpaceBefore = Twips(aToken);
        else if (word == "sa")
            p.SpaceAfter = Twips(aToken);
        else if (word == "intbl")
            p.InTable = IsOn(aToken);
        else
            return false;
        return true;
    }

    // Only a positive \ansicpg replaces the code page. \deff names the font used while the
    // character font is -1. Other words are ignored.
    void DocumentWord(const TToken& aToken)
    {
        const QByteArray& word = aToken.word;
        if (word == "ansi")
            fAnsiCodePage = TRtfCodePages::cAnsi;
        else if (word == "mac")
            fAnsiCodePage = 10000;
        else if (word == "pc")
            fAnsiCodePage = 437;
        else if (word == "pca")
            fAnsiCodePage = 850;
        else if (word == "ansicpg" && aToken.param > 0)
            fAnsiCodePage = aToken.param;
        else if (word == "deff")
            fDefaultFont = aToken.param;
    }

    void FontTableWord(const TToken& aToken)
    {
        // Each \f starts a new entry and first commits the one before it.
        if (aToken.word == "f") {
            CommitFont();
            fFontNumber = aToken.param;
        } else if (aToken.word == "fcharset") {
            fFontCharset = aToken.param;
        }
    }

    void ColorTableWord(const TToken& aToken)
    {
        // Each component is clamped to 0..255. An entry is completed at ';' in Bytes, and one with
        // no component, such as a ';' with nothing before it, is stored as no colour.
        const int value = Clamp(aToken.param, 0, 255);
        if (aToken.word == "red")
            fColor = qRgb(value, qGreen(fColor), qBlue(fColor));
        else if (aToken.word == "green")
            fColor = qRgb(qRed(fColor), value, qBlue(fColor));
        else if (aToken.word == "blue")
            fColor = qRgb(qRed(fColor), qGreen(fColor), value);
        else
            return;
        fColorGiven = true;
    }

    void PictureWord(const TToken& aToken)
    {
        const QByteArray& word = aToken.word;
        // Goal sizes are clamped to 0..63360 and scales to 1..1000 percent.
        const int size = Clamp(aToken.param, 0, 31680 * 2);
        if (word == "pngblip")
            fPicture.Format = "PNG";
        else if (word == "jpegblip")
            fPicture.Format = "JPEG";
        else if (word == "picwgoal")
            fPicture.Width = size;
        else if (word == "pichgoal")
            fPicture.Height = size;
        else if (word == "picscalex")
            fPictureScale.first = Clamp(aToken.param, 1, 1000);
        else if (word == "picscaley")
            fPictureScale.second = Clamp(aToken.param, 1, 1000);
    }

    void Symbol(char aSymbol)
    {
        if (fStack.empty() || State().destination != TDestination::Text)
            return;
        if (SkippedAfterUnicode())
            return;
        // A backslash before a line break ends a paragraph, as \par does.
        if (aSymbol == '\n' || aSymbol == '\r') {
            Flush();
            fSink.ParagraphEnd(State().paragraph);
        } else if (const std::optional<char16_t> c = SymbolCharacter(aSymbol)) {
            AppendCharacter(QChar(*c));
        }
    }

    void Bytes(const QByteArray& aBytes, bool aEscaped)
    {
        if (fStack.empty())
            return;
        qsizetype start = 0;
        while (start < aBytes.size() && fUnicodeSkipLeft > 0) {
            ++start;
            --fUnicodeSkipLeft;
        }
        const QByteArray bytes = start == 0 ? aBytes : aBytes.mid(start);
        switch (State().destination) {
        case TDestination::Text:
            AppendBytes(bytes);
            break;
        case TDestination::FontTable:
            FontTableBytes(bytes, aEscaped);
            break;
        case TDestination::ColorTable:
            // In the colour table only ';' matters, and each ';' completes one entry.
            for (const char c : bytes)
                if (c == ';')
                    CommitColor();
            break;
        case TDestination::Picture:
            // Picture data is read from hex text; \'hh bytes there are ignored.
            if (!aEscaped)
                PictureHex(bytes);
            break;
        case TDestination::Skip:
            break;
        }
    }

    void FontTableBytes(const QByteArray& aBytes, bool aEscaped)
    {
        for (const char c : aBytes) {
            // An unescaped ';' ends the entry; an escaped one, or any other byte, is part of the
            // name.
            if (c == ';' && !aEscaped)
                CommitFont();
            else
                fFontName += c;
        }
    }

    void CommitFont()
    {
        // An entry is stored only when it has a number and a non-blank name. The name is decoded
        // with the charset's code page, or with the document's when the charset implies none, so
        // words that set the document's code page must come before the font table. The pending
        // name, charset and number are cleared either way.
        if (fFontNumber && !fFontName.trimmed().isEmpty()) {
            const int codePage = TRtfCodePages::FromCharset(fFontCharset);
            const QString family = TRtfCodePages::Decode(codePage ? codePage : fAnsiCodePage, fFontName).trimmed();
            // A second entry with the same number replaces the first.
            fFonts.insert(*fFontNumber, {family, FamilyNumber(family), codePage});
        }
        fFontName.clear();
        fFontCharset = 0;
        fFontNumber.reset();
    }

    // Each distinct family gets a number in the order it is first seen: families A, B, A get 0, 1,
    // 0. A new family beyond cMaxFontFamilies throws.
    int FamilyNumber(const QString& aFamily)
    {
        const auto known = fFamilyNumbers.constFind(aFamily);
        if (known != fFamilyNumbers.constEnd())
            return *known;
        if (fFamilyNumbers.size() == TRtfParser::cMaxFontFamilies)
            throw ERtfReadError(QStringLiteral("The RTF document names more than %1 fonts.")
                                    .arg(TRtfParser::cMaxFontFamilies));
        const int number = int(fFamilyNumbers.size());
        fFamilyNumbers.insert(aFamily, number);
        return number;
    }

    void CommitColor()
    {
        fColors.push_back(fColorGiven ? std::optional<QRgb>(fColor) : std::nullopt);
        fColor = qRgb(0, 0, 0);
        fColorGiven = false;
    }

    void PictureHex(const QByteArray& aBytes)
    {
        for (const char c : aBytes) {
            const int value = HexValue(c);
            if (value < 0)
                continue;
            // Digits pair up across tokens, and non-hex bytes such as spaces are skipped. A lone
            // last digit is never added.
            if (fPictureHexHigh < 0) {
                fPictureHexHigh = value;
            } else {
                fPicture.Data += char(fPictureHexHigh * 16 + value);
                fPictureHexHigh = -1;
            }
        }
    }

    void EmitPicture()
    {
        // Clearing the depth first keeps a later group at the same depth from emitting the picture
        // again.
        fPictureDepth = 0;
        // Pictures that are neither PNG nor JPEG, or that have no data, are dropped.
        if (fPicture.Format.isEmpty() || fPicture.Data.isEmpty())
            return;
        // Goal sizes are scaled in 64 bits: a width of 1440 at \picscalex50 becomes 720.
        fPicture.Width = int(qint64(fPicture.Width) * fPictureScale.first / 100);
        fPicture.Height = int(qint64(fPicture.Height) * fPictureScale.second / 100);
        // This runs before the group is popped, so the paragraph format is the picture group's.
        fSink.Picture(fPicture, State().paragraph);
    }

    // ---- Text runs ----

    int CurrentCodePage() const
    {
        // A font of -1 means the \deff font. An unknown font, or one whose charset implies no code
        // page, falls back to the document's code page.
        const int font = fStack.back().character.font;
        const auto found = fFonts.constFind(font < 0 ? fDefaultFont : font);
        return found != fFonts.constEnd() && found->codePage ? found->codePage : fAnsiCodePage;
    }

    void AppendBytes(const QByteArray& aBytes)
    {
        if (aBytes.isEmpty())
            return;
        const int codePage = CurrentCodePage();
        // Bytes already held are decoded with their own code page before bytes of another code
        // page are added. Bytes of the same code page accumulate across tokens, so a double-byte
        // character written as two \'hh escapes decodes as one.
        if (codePage != fRunCodePage)
            DecodeRunBytes();
        fRunCodePage = codePage;
        fRunBytes += aBytes;
    }

    void AppendCharacter(QChar aCharacter)
    {
        // Pending bytes are decoded first, so the character lands after them.
        DecodeRunBytes();
        fRunText += aCharacter;
    }

    void DecodeRunBytes()
    {
        fRunText += TRtfCodePages::Decode(fRunCodePage, fRunBytes);
        fRunBytes.clear();
    }

    // Hands the text collected so far to the sink, in the format it was
    // written in; called before anything that changes the format.
    void Flush()
    {
        DecodeRunBytes();
        if (fRunText.isEmpty() || fStack.empty())
            return;
        fSink.Text(WithoutLoneSurrogates(fRunText), ResolvedFormat(), State().paragraph);
        fRunText.clear();
    }

    TRtfCharFormat ResolvedFormat() const
    {
        const TCharState& c = fStack.back().character;
        TRtfCharFormat format = c.format;
        // An unknown font number leaves the format's own family fields.
        const auto font = fFonts.constFind(c.font < 0 ? fDefaultFont : c.font);
        if (font != fFonts.constEnd()) {
            format.FontFamily = font->family;
            format.FontFamilyNumber = font->familyNumber;
        }
        const auto color = [this](int aIndex) {
            // Index 0, an index outside the table and an entry without components all mean no
            // colour, so HasColor or HasBackground stays false.
            return aIndex > 0 && aIndex < int(fColors.size()) ? fColors[std::size_t(aIndex)] : std::nullopt;
        };
        if (const std::optional<QRgb> foreground = color(c.color)) {
            format.HasColor = true;
            format.Color = *foreground;
        }
        if (const std::optional<QRgb> background = color(c.background)) {
            format.HasBackground = true;
            format.Background = *background;
        }
        return format;
    }

    TRtfTokenizer fTokens;
    TRtfSink& fSink;
    std::vector<TGroupState> fStack;
    // Set by '{' and by a leading '*' for exactly the next token (see Run).
    bool fFirstInGroup = false;
    bool fIgnorable = false;
    int fUnicodeSkipLeft = 0;
    TRtfParagraphFormat fOuterParagraph;

    int fAnsiCodePage = TRtfCodePages::cAnsi;
    int fDefaultFont = -1;
    QHash<int, TFont> fFonts;
    QHash<QString, int> fFamilyNumbers;
    // The font table entry being read; its number is unset until \f.
    std::optional<int> fFontNumber;
    int fFontCharset = 0;
    QByteArray fFontName;
    std::vector<std::optional<QRgb>> fColors;
    QRgb fColor = qRgb(0, 0, 0);
    bool fColorGiven = false;

    TRtfPicture fPicture;
    std::pair<int, int> fPictureScale{100, 100};
    int fPictureHexHigh = -1;
    // The stack size of the group that started the current picture, or 0 when no picture is open.
    int fPictureDepth = 0;

    QString fRunText;
    QByteArray fRunBytes;
    // The code page that fRunBytes will be decoded with.
    int fRunCodePage = TRtfCodePages::cAnsi;
};

bool StartsAsRtf(const QByteArray& aRtf)
{
    // A leading UTF-8 byte-order mark and whitespace are allowed before {\rtf; anything else is
    // rejected.
    qsizetype start = aRtf.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < aRtf.size() && (aRtf[start] == ' ' || aRtf[start] == '\t' || aRtf[start] == '\r' || aRtf[start] == '\n'))
        ++start;
    return aRtf.mid(start, 5) == "{\\rtf";
}

}  // namespace

// Throws ERtfReadError before the sink sees anything when the input does not start as RTF. Parsing
// itself throws on binary data past the end, nesting that is too deep or too many font families,
// and calls already made to the sink stand.
void TRtfParser::Parse(const QByteArray& aRtf, TRtfSink& aSink)
{
    if (!StartsAsRtf(aRtf))
        throw ERtfReadError(QStringLiteral("The document is not in RTF."));
    TParser(aRtf, aSink).Run();
}
