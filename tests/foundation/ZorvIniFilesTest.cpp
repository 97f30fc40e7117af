#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvTextCompare.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"
#include "tests/support/UserLocale.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace {

QStringList sectionLines(const TZorvMemIniFile& aIni, const QString& aSection)
{
    QStringList lines;
    aIni.ReadSectionValues(aSection, lines);
    return lines;
}

QStringList sectionNames(const TZorvMemIniFile& aIni)
{
    QStringList names;
    aIni.ReadSections(names);
    return names;
}

QByteArray fileBytes(const QString& aPath)
{
    QFile file(aPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& aPath, const QByteArray& aBytes)
{
    QFile file(aPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aBytes);
}

// ASCII text as UTF-16LE bytes, built by hand so the check does not use our encoder.
QByteArray utf16le(const char* aAscii)
{
    QByteArray bytes;
    for (const char* p = aAscii; *p; ++p)
        bytes.append(*p).append('\0');
    return bytes;
}

QStringList oracleRead(const QString& aPath)
{
    const TOracleResult result = RunOracle(QStringLiteral("ini_read.py"), {aPath});
    if (result.exitCode != 0)
        return {QStringLiteral("oracle failed: ") + result.errors};
    return result.output.split(u'\n', Qt::SkipEmptyParts);
}

// Sets the process's default locale for collation, restoring it afterwards.
class TDefaultLocale {
public:
    explicit TDefaultLocale(const char* aName) : fSaved(QLocale())
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(aName)));
        TZorvTextCompare::ResetLocale();
    }
    ~TDefaultLocale()
    {
        QLocale::setDefault(fSaved);
        TZorvTextCompare::ResetLocale();
    }

private:
    QLocale fSaved;
};

// ---- Reading the text ----

TEST(ZorvIniFilesReading, NormalModeKeepsTrimmedKeyValueLinesAndHungryModeKeepsEveryLine)
{
    struct Case {
        const char* line;
        std::optional<const char*> normal;  // nothing: the line is dropped
    } cases[] = {
        {"k=v", "k=v"},       {"a=", std::nullopt},     {"=b", std::nullopt},  {"abc", std::nullopt},
        {"ab", std::nullopt}, {"", std::nullopt},       {"a = b", "a = b"},    {"  k=v \t", "k=v"},
        {"a=b=c", "a=b=c"},   {"x=", std::nullopt},     {"k==", std::nullopt}, {"<p>text</p>", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        for (bool hungry : {false, true}) {
            TZorvMemIniFile ini;
            ini.SetHungryRead(hungry);
            ini.SetAsString(QStringLiteral("[s]\r\n") + line + QStringLiteral("\r\n"));
            QStringList expected;
            if (hungry)
                expected << line;
            else if (c.normal)
                expected << QString::fromUtf8(*c.normal);
            EXPECT_EQ(sectionLines(ini, QStringLiteral("s")), expected) << c.line << " hungry " << hungry;
        }
    }
}

TEST(ZorvIniFilesReading, HeadersOpenSectionsAndRepeatedHeadersJoinTheEarlierSection)
{
    TZorvMemIniFile ini;
    ini.SetAsString(QStringLiteral("k0=before any header\r\n"
                                   "  [a]  \r\n"
                                   "k1=1\r\n"
                                   "[ b ]\r\n"
                                   "k2=2\r\n"
                                   "[A]\r\n"
                                   "k3=3\r\n"));
    EXPECT_EQ(sectionNames(ini), QStringList({QStringLiteral(" b "), QStringLiteral("a")}));
    EXPECT_EQ(sectionLines(ini, QStringLiteral("a")), QStringList({QStringLiteral("k1=1"), QStringLiteral("k3=3")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral(" b "), QStringLiteral("k2"), QString()), QStringLiteral("2"));
}

TEST(ZorvIniFilesReading, AnEmptyHeaderIsDroppedInNormalModeAndNamesASectionInHungryMode)
{
    const QString text = QStringLiteral("[a]\r\nk=1\r\n[]\r\nm=2\r\n");
    TZorvMemIniFile normal;
    normal.SetAsString(text);
    EXPECT_EQ(sectionLines(normal, QStringLiteral("a")), QStringList({QStringLiteral("k=1"), QStringLiteral("m=2")}));

    TZorvMemIniFile hungry;
    hungry.SetHungryRead(true);
    hungry.SetAsString(text);
    EXPECT_EQ(sectionNames(hungry), QStringList({QString(), QStringLiteral("a")}));
    EXPECT_EQ(sectionLines(hungry, QString()), QStringList({QStringLiteral("m=2")}));
}

TEST(ZorvIniFilesReading, LinesEndAtCrLfCrOrLfAndSettingTheTextReplacesAllSections)
{
    TZorvMemIniFile ini;
    ini.SetHungryRead(true);
    ini.SetAsString(QStringLiteral("[old]\r\nx=1\r\n"));
    ini.SetAsString(QStringLiteral("[s]\r\na\rb\nc\r\n\r\nd"));
    EXPECT_EQ(sectionNames(ini), QStringList({QStringLiteral("s")}));
    EXPECT_EQ(sectionLines(ini, QStringLiteral("s")),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(), QStringLiteral("d")}));
}

// ---- Writing the text ----

TEST(ZorvIniFilesText, SectionsComeOutSortedWithEveryLineEndedByCrLfAndEmptySectionsLeftOut)
{
    TZorvMemIniFile ini;
    ini.WriteString(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("2"));
    ini.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("c"), QStringLiteral("k"), QStringLiteral("3"));
    ini.WriteString(QStringLiteral("c"), QStringLiteral("k"), QString());
    EXPECT_EQ(ini.AsString(), QStringLiteral("[a]\r\nk=1\r\n[b]\r\nk=2\r\n"));
    EXPECT_EQ(sectionNames(ini), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    QStringList lines{QStringLiteral("kept")};
    ini.GetStrings(lines);
    EXPECT_EQ(lines.size(), 5);
    EXPECT_EQ(TZorvMemIniFile().AsString(), QString());
}

TEST(ZorvIniFilesText, SectionNamesSortInTheUserLocalesCaseInsensitiveOrder)
{
    const TDefaultLocale german("de_DE");
    TZorvMemIniFile ini;
    for (const char* name : {"b", "\xC3\xA4", "A", "a", "B"})
        ini.WriteString(QString::fromUtf8(name), QString::fromUtf8(name), QStringLiteral("x"));
    EXPECT_EQ(sectionNames(ini), QStringList({QStringLiteral("A"), QStringLiteral(u"ä"), QStringLiteral("b")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("a"), QString()), QStringLiteral("x"));

    ini.SetCaseSensitive(true);
    ini.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("y"));
    EXPECT_EQ(sectionNames(ini).size(), 4);
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
}

// ---- Keys ----

TEST(ZorvIniFilesKeys, ReadsCompareTheWholeKeyIgnoringTheCaseOfAsciiLettersOnly)
{
    TZorvMemIniFile ini;
    ini.SetHungryRead(true);
    ini.SetAsString(QStringLiteral(u"[s]\r\nKey =spaced\r\nName=capitals\r\nÄrger=umlaut\r\nplain line\r\n=empty key\r\n"));
    struct Case {
        const char16_t* key;
        const char16_t* value;
    } cases[] = {
        {u"Key ", u"spaced"}, {u"Key", u"-"}, {u"key ", u"spaced"}, {u"name", u"capitals"}, {u"NAME", u"capitals"},
        {u"Ärger", u"umlaut"}, {u"ärger", u"-"}, {u"plain line", u"-"}, {u"", u"empty key"},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromUtf16(c.key);
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), key, QStringLiteral("-")), QString::fromUtf16(c.value)) << key.toStdString();
    }
    ini.SetCaseSensitive(true);
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("name"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("Name"), QStringLiteral("-")), QStringLiteral("capitals"));
}

TEST(ZorvIniFilesKeys, WritesMatchKeysInTheUserLocalesCaseInsensitiveWay)
{
    const TDefaultLocale german("de_DE");
    TZorvMemIniFile ini;
    ini.SetAsString(QStringLiteral(u"[s]\r\nÄrger=1\r\nb=2\r\n"));
    ini.WriteString(QStringLiteral("s"), QStringLiteral(u"ärger"), QStringLiteral("3"));
    EXPECT_EQ(sectionLines(ini, QStringLiteral("s")), QStringList({QStringLiteral(u"ärger=3"), QStringLiteral("b=2")}));

    ini.SetCaseSensitive(true);
    ini.WriteString(QStringLiteral("s"), QStringLiteral("B"), QStringLiteral("4"));
    EXPECT_EQ(sectionLines(ini, QStringLiteral("s")),
              QStringList({QStringLiteral(u"ärger=3"), QStringLiteral("b=2"), QStringLiteral("B=4")}));
}

TEST(ZorvIniFilesKeys, AnEmptyValueDeletesTheKeyAndDeleteKeyRemovesTheFirstMatch)
{
    TZorvMemIniFile ini;
    ini.SetAsString(QStringLiteral("[s]\r\na=1\r\nb=2\r\nB=3\r\n"));
    ini.WriteString(QStringLiteral("s"), QStringLiteral("a"), QString());
    ini.WriteString(QStringLiteral("s"), QStringLiteral("absent"), QString());
    EXPECT_EQ(sectionLines(ini, QStringLiteral("s")), QStringList({QStringLiteral("b=2"), QStringLiteral("B=3")}));

    ini.DeleteKey(QStringLiteral("s"), QStringLiteral("b"));
    ini.DeleteKey(QStringLiteral("none"), QStringLiteral("b"));
    EXPECT_EQ(sectionLines(ini, QStringLiteral("s")), QStringList({QStringLiteral("B=3")}));
    EXPECT_EQ(sectionNames(ini), QStringList({QStringLiteral("s")}));
}

TEST(ZorvIniFilesKeys, ReadSectionListsTheKeysOfEveryLine)
{
    TZorvMemIniFile ini;
    ini.SetHungryRead(true);
    ini.SetAsString(QStringLiteral("[s]\r\na=1\r\nfree text\r\nb=2=3\r\n"));
    QStringList keys{QStringLiteral("kept")};
    ini.ReadSection(QStringLiteral("s"), keys);
    ini.ReadSection(QStringLiteral("absent"), keys);
    EXPECT_EQ(keys, QStringList({QStringLiteral("kept"), QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

// ---- Texts the plain form cannot hold ----

TEST(ZorvIniFilesEncoding, AValueThatCouldChangeTheTextIsEncodedAndReadsBackExactly)
{
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"C:\\new\\table = x", "C:\\new\\table = x"},
        {" lead", " lead"},
        {"in\x1Bside", "in\x1Bside"},
        {"x\r\n[.]\r\nsession_onpage=9_9", "\x1Bx\\r\\n[.]\\r\\nsession_onpage=9_9"},
        {"a\nb\\n", "\x1B" "a\\nb\\\\n"},
        {"a\rb", "\x1B" "a\\rb"},
        {"x ", "\x1B" "x\\u0020"},
        {"x\t", "\x1B" "x\\u0009"},
        {"a=", "\x1B" "a\\u003D"},
        {"=", "\x1B\\u003D"},
        {"\x1B" "b", "\x1B\x1B" "b"},
        {"\x1B" "a\\n", "\x1B\x1B" "a\\\\n"},
    };
    TZorvMemIniFile ini;
    for (const auto& c : cases) {
        const QString value = QString::fromLatin1(c.value);
        ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), value);
        EXPECT_EQ(sectionLines(ini, QStringLiteral("s")), QStringList({"k=" + QString::fromLatin1(c.written)})) << c.value;
        TZorvMemIniFile again;
        again.SetAsString(ini.AsString());
        EXPECT_EQ(sectionNames(again), QStringList({"s"})) << c.value;
        EXPECT_EQ(again.ReadString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("absent")), value) << c.value;
    }
}

TEST(ZorvIniFilesEncoding, ASectionNameWithALineBreakKeepsItsOneSection)
{
    TZorvMemIniFile ini;
    const QString name = QStringLiteral("a]\r\n[b");
    ini.WriteString(name, QStringLiteral("k"), QStringLiteral("v"));
    ini.WriteString(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("w"));
    EXPECT_EQ(ini.AsString(), QStringLiteral("[\x1B" "a]\\r\\n[b]\r\nk=v\r\n[b]\r\nk=w\r\n"));
    TZorvMemIniFile again;
    again.SetAsString(ini.AsString());
    EXPECT_EQ(sectionNames(again), QStringList({name, "b"}));
    EXPECT_EQ(again.ReadString(name, QStringLiteral("k"), QString()), QStringLiteral("v"));
    EXPECT_EQ(again.ReadString(QStringLiteral("b"), QStringLiteral("k"), QString()), QStringLiteral("w"));
}

// A header of the mark alone names the empty section; "[]", which normal
// reading skips as too short, would lose it and its lines on the next load.
TEST(ZorvIniFilesEncoding, TheEmptySectionNameIsWrittenAsTheMarkAloneAndComesBack)
{
    TTempDir dir;
    const QStringList sections{QString(), QStringLiteral("a"), QStringLiteral("b")};
    for (const bool hungry : {false, true}) {
        SCOPED_TRACE(hungry);
        const QString path = dir.File(QStringLiteral("empty.ini"));
        TZorvMemIniFile ini(path, TZorvIniEncoding::Utf8);
        ini.SetHungryRead(hungry);
        ini.SetAsString(QStringLiteral("[a]\nx=1\n[\x1B]\nk=v\n[b]\ny=2\n"));
        ASSERT_EQ(sectionNames(ini), sections);
        EXPECT_EQ(ini.AsString(), QStringLiteral("[\x1B]\r\nk=v\r\n[a]\r\nx=1\r\n[b]\r\ny=2\r\n"));
        ini.UpdateFile();
        for (const bool hungryAgain : {false, true}) {
            TZorvMemIniFile again;
            again.SetHungryRead(hungryAgain);
            again.SetAsString(ini.AsString());
            EXPECT_EQ(sectionNames(again), sections) << hungryAgain;
            EXPECT_EQ(again.ReadString(QString(), QStringLiteral("k"), QString()), QStringLiteral("v")) << hungryAgain;
        }
        EXPECT_EQ(oracleRead(path), QStringList({"utf-8", "crlf", QStringLiteral("[\x1B]"), "k=v", "[a]", "x=1", "[b]",
                                                 "y=2"}));
    }
    TZorvMemIniFile written;
    written.WriteString(QString(), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(written.AsString(), QStringLiteral("[\x1B]\r\nk=v\r\n"));
}

TEST(ZorvIniFilesEncoding, ConfigParserSeesTheSectionsWrittenAndTheEncodedValue)
{
    TTempDir dir;
    const QString path = dir.File(QStringLiteral("session"));
    TZorvMemIniFile ini(path, TZorvIniEncoding::Utf8);
    ini.WriteString(QStringLiteral("name"), QStringLiteral("value"), QStringLiteral("x\r\n[.]\r\nsession_onpage=9_9"));
    ini.WriteString(QStringLiteral("."), QStringLiteral("session_onpage"), QStringLiteral("0_1"));
    ini.UpdateFile();
    EXPECT_EQ(oracleRead(path),
              QStringList({"utf-8", "crlf", "[.]", "session_onpage=0_1", "[name]",
                           QStringLiteral("value=\x1Bx\\r\\n[.]\\r\\nsession_onpage=9_9")}));
}

TEST(ZorvIniFilesEncoding, ReadingUndoesOnlyWhatTheWriterDoes)
{
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"k=\\n", "\\n"},
        {"k=\x1B\\q\\", "\\q\\"},
        {"k=\x1B" "a\\u00", "a\\u00"},
        {"k=\x1B" "a\\u00zz", "a\\u00zz"},
        {"k=\x1B" "a\\u004a", "aJ"},
    };
    for (const auto& c : cases) {
        TZorvMemIniFile ini;
        ini.SetStrings({QStringLiteral("[s]"), QString::fromLatin1(c.stored)});
        EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("absent")),
                  QString::fromLatin1(c.read))
            << c.stored;
    }
}

// A message quotes a text it refuses up to 64 characters, however long.
TEST(ZorvIniFilesEncoding, MessagesQuoteOnlyTheBeginningOfALongText)
{
    const QString clipped = QString(64, u'x') + QChar(0x2026);
    TZorvMemIniFile ini;
    try {
        ini.WriteString(QStringLiteral("s"), u'[' + QString(1'000'000, u'x'), QStringLiteral("v"));
        ADD_FAILURE() << "the key was taken";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "\"[" + QString(63, u'x') + QChar(0x2026) + "\" cannot be a key of an ini text");
    }
    ini.SetAsString("[s]\r\nk=" + QString(1'000'000, u'x') + "\r\n");
    try {
        ini.ReadBool(QStringLiteral("s"), QStringLiteral("k"), false);
        ADD_FAILURE() << "the value was read as a boolean";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'" + clipped + "' is not a valid boolean value");
    }
}

TEST(ZorvIniFilesEncoding, AKeyTheTextCannotHoldIsRefused)
{
    for (const char* key : {"", "a=b", "a\nb", "a\rb", "[x", " lead", "\tx"}) {
        EXPECT_FALSE(TZorvMemIniFile::IsPlainKey(QString::fromLatin1(key))) << key;
        TZorvMemIniFile ini;
        EXPECT_THROW(ini.WriteString(QStringLiteral("s"), QString::fromLatin1(key), QStringLiteral("v]")), EConvertError)
            << key;
        EXPECT_EQ(ini.AsString(), QString()) << key;
    }
    for (const char* key : {"k", "x[1]", "trailing ", "#tableName", "\xE4"})
        EXPECT_TRUE(TZorvMemIniFile::IsPlainKey(QString::fromLatin1(key))) << key;
}

// ---- Typed values ----

class ZorvIniFilesTyped : public TUserLocaleTest {};

TEST_P(ZorvIniFilesTyped, NumbersAreWrittenInTheUserLocaleAndReadWithAPointOrAComma)
{
    const QString sep = TFormatSettings::User().DecimalSeparator;
    TZorvMemIniFile ini;
    ini.WriteFloat(QStringLiteral("n"), QStringLiteral("f"), 2.5);
    ini.WriteFloat(QStringLiteral("n"), QStringLiteral("third"), 1.0 / 3);
    ini.WriteInteger(QStringLiteral("n"), QStringLiteral("i"), -42);
    ini.WriteBool(QStringLiteral("n"), QStringLiteral("t"), true);
    ini.WriteBool(QStringLiteral("n"), QStringLiteral("u"), false);
    ini.WriteDateTime(QStringLiteral("n"), QStringLiteral("d"), 43505.75);
    EXPECT_EQ(sectionLines(ini, QStringLiteral("n")),
              QStringList({QStringLiteral("f=2") + sep + u'5', QStringLiteral("third=0") + sep + QStringLiteral("333333333333333"),
                           QStringLiteral("i=-42"), QStringLiteral("t=1"), QStringLiteral("u=0"),
                           QStringLiteral("d=43505") + sep + QStringLiteral("75")}));
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("n"), QStringLiteral("f"), 0), 2.5);
    EXPECT_EQ(ini.ReadDateTime(QStringLiteral("n"), QStringLiteral("d"), 0), 43505.75);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("n"), QStringLiteral("i"), 0), -42);

    ini.SetAsString(QStringLiteral("[n]\r\np=2.5\r\nc=2,5\r\nhex=$1F\r\nbad=abc\r\nfl=1.0\r\n"));
    struct Case {
        const char* key;
        double asFloat;
        qint32 asInteger;
    } cases[] = {
        {"p", 2.5, 7}, {"c", 2.5, 7}, {"hex", 7, 31}, {"bad", 7, 7}, {"fl", 1, 7}, {"absent", 7, 7},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(ini.ReadFloat(QStringLiteral("n"), key, 7), c.asFloat) << c.key;
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("n"), key, 7), c.asInteger) << c.key;
        EXPECT_EQ(ini.AddSection(QStringLiteral("n"))->ReadFloat(key, 7), c.asFloat) << c.key;
        EXPECT_EQ(ini.AddSection(QStringLiteral("n"))->ReadInteger(key, 7), c.asInteger) << c.key;
    }
}

TEST(ZorvIniFilesNumbers, AFloatWrittenUnderACommaLocaleReadsBackUnderAPointLocale)
{
    const TFormatSettings saved = TFormatSettings::User();
    TZorvMemIniFile ini;
    TFormatSettings::SetUser(TZorvMathUtils::fCommaFormatSettings());
    ini.WriteFloat(QStringLiteral("n"), QStringLiteral("f"), -1234.0625);
    EXPECT_EQ(ini.ReadString(QStringLiteral("n"), QStringLiteral("f"), QString()), QStringLiteral("-1234,0625"));
    TFormatSettings::SetUser(TZorvMathUtils::fDotFormatSettings());
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("n"), QStringLiteral("f"), 0), -1234.0625);
    TFormatSettings::SetUser(saved);
}

TEST_P(ZorvIniFilesTyped, IniReadBoolTakesFourWordsAndNumbersAndRaisesForOtherWords)
{
    struct Case {
        const char* text;
        std::optional<bool> value;  // nothing: the default (true here)
    } cases[] = {
        {"Yes", true},  {"YES", true}, {"true", true}, {"TRUE", true},  {"no", false},
        {"False", false}, {"0", false}, {"2.5", true}, {"2,5", true},    {"-1", true},
        {"0.0", false}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        TZorvMemIniFile ini;
        ini.SetAsString(QStringLiteral("[s]\r\nk=") + QString::fromUtf8(c.text) + QStringLiteral("\r\n"));
        EXPECT_EQ(ini.ReadBool(QStringLiteral("s"), QStringLiteral("k"), true), c.value.value_or(true)) << c.text;
        EXPECT_EQ(ini.ReadBool(QStringLiteral("s"), QStringLiteral("k"), false), c.value.value_or(false)) << c.text;
    }
    TZorvMemIniFile ini;
    ini.SetAsString(QStringLiteral("[s]\r\nhidden=On\r\n"));
    try {
        ini.ReadBool(QStringLiteral("s"), QStringLiteral("hidden"), false);
        FAIL() << "no exception";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("'on' is not a valid boolean value"));
    }
}

TEST_P(ZorvIniFilesTyped, SectionReadBoolTakesNumbersOnly)
{
    TZorvMemIniFile ini;
    ini.SetAsString(QStringLiteral("[s]\r\ny=yes\r\nt=true\r\none=1\r\nzero=0\r\nf=0,5\r\nw=maybe\r\n"));
    const TZorvMemIniFileSection* section = ini.AddSection(QStringLiteral("s"));
    struct Case {
        const char* key;
        bool withDefaultTrue;
        bool withDefaultFalse;
    } cases[] = {
        {"y", true, false},  {"t", true, false},    {"one", true, true}, {"zero", false, false},
        {"f", true, true},   {"w", true, false},    {"absent", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(section->ReadBool(QString::fromUtf8(c.key), true), c.withDefaultTrue) << c.key;
        EXPECT_EQ(section->ReadBool(QString::fromUtf8(c.key), false), c.withDefaultFalse) << c.key;
    }
}

INSTANTIATE_USER_LOCALES(ZorvIniFilesTyped);

// ---- Files ----

TEST(ZorvIniFilesFile, SavesUtf16LittleEndianWithItsMarkAndCrLfAfterEveryLine)
{
    TTempDir dir;
    TZorvMemIniFile ini(dir.File(QStringLiteral("a.ini")));
    ini.WriteString(QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("v"));
    ini.UpdateFile();
    EXPECT_EQ(fileBytes(dir.File(QStringLiteral("a.ini"))),
              QByteArray("\xFF\xFE") + utf16le("[a]\r\nk=v\r\n[b]\r\nx=1\r\n"));
}

TEST(ZorvIniFilesFile, ConfigParserReadsWhatWasSavedInEitherEncoding)
{
    for (auto [encoding, mark] : {std::pair{TZorvIniEncoding::Utf16LE, "utf-16-le"}, std::pair{TZorvIniEncoding::Utf8, "utf-8"}}) {
        TTempDir dir;
        const QString path = dir.File(QStringLiteral("session"));
        TZorvMemIniFile ini(path, encoding);
        ini.WriteString(QStringLiteral(u"Grüße"), QStringLiteral("text"), QStringLiteral(u"€ 5 = fünf"));
        ini.WriteString(QStringLiteral("."), QStringLiteral("project_guid"), QStringLiteral("{1234}"));
        ini.WriteString(QStringLiteral("."), QStringLiteral("Spaced "), QStringLiteral(" value"));
        ini.UpdateFile();
        EXPECT_EQ(oracleRead(path), QStringList({QString::fromUtf8(mark), QStringLiteral("crlf"), QStringLiteral("[.]"),
                                                 QStringLiteral("project_guid={1234}"), QStringLiteral("Spaced=value"),
                                                 QStringLiteral(u"[Grüße]"), QStringLiteral(u"text=€ 5 = fünf")}))
            << mark;
    }
}

TEST(ZorvIniFilesFile, ReadsFilesByTheirByteOrderMarkElseAsUtf8ElseAnsi)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF[s]\r\nk=caf\xC3\xA9\r\n")},
        {"utf-16le", QByteArray("\xFF\xFE") + utf16le("[s]\r\nk=caf") + QByteArray("\xE9\x00", 2)},
        {"utf-16be", QByteArray("\xFE\xFF\x00[\x00s\x00]\x00\n\x00k\x00=\x00" "c\x00" "a\x00" "f\x00\xE9", 22)},
        {"utf-8", QByteArray("[s]\nk=caf\xC3\xA9")},
        {"ansi", QByteArray("[s]\rk=caf\xE9\r")},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        writeBytes(dir.File(QStringLiteral("in.ini")), c.bytes);
        TZorvMemIniFile ini(dir.File(QStringLiteral("in.ini")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral(u"café")) << c.name;
    }
}

TEST(ZorvIniFilesFile, NamingAMissingFileKeepsTheTextAndAnExistingFileReplacesIt)
{
    TTempDir dir;
    writeBytes(dir.File(QStringLiteral("there.ini")), "[t]\r\nk=file\r\n");
    TZorvMemIniFile ini;
    ini.SetAsString(QStringLiteral("[m]\r\nk=memory\r\n"));
    ini.SetFilename(dir.File(QStringLiteral("missing.ini")));
    EXPECT_EQ(ini.AsString(), QStringLiteral("[m]\r\nk=memory\r\n"));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("missing.ini"))));
    ini.SetFilename(dir.File(QStringLiteral("there.ini")));
    EXPECT_EQ(ini.AsString(), QStringLiteral("[t]\r\nk=file\r\n"));
    EXPECT_EQ(ini.Filename(), dir.File(QStringLiteral("there.ini")));
}

TEST(ZorvIniFilesFile, AutoSaveSavesAtOnceAndAfterEveryWriteButNotAfterDeleteKey)
{
    TTempDir dir;
    const QString path = dir.File(QStringLiteral("auto.ini"));
    TZorvMemIniFile ini(path);
    ini.SetAutoSave(true);
    EXPECT_EQ(fileBytes(path), QByteArray("\xFF\xFE"));

    ini.WriteInteger(QStringLiteral("s"), QStringLiteral("a"), 1);
    ini.AddSection(QStringLiteral("s"))->WriteString(QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(fileBytes(path), QByteArray("\xFF\xFE") + utf16le("[s]\r\na=1\r\nb=2\r\n"));

    ini.DeleteKey(QStringLiteral("s"), QStringLiteral("a"));
    EXPECT_EQ(fileBytes(path), QByteArray("\xFF\xFE") + utf16le("[s]\r\na=1\r\nb=2\r\n"));
    ini.WriteString(QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("3"));
    EXPECT_EQ(fileBytes(path), QByteArray("\xFF\xFE") + utf16le("[s]\r\nb=2\r\nc=3\r\n"));
}

TEST(ZorvIniFilesFile, SavingReplacesTheFileWholeAndFreeingTheIniSavesNothing)
{
    TTempDir dir;
    const QString path = dir.File(QStringLiteral("r.ini"));
    writeBytes(path, QByteArray(5000, 'x'));
    {
        TZorvMemIniFile ini(path);
        ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
        ini.UpdateFile();
        ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("unsaved"));
    }
    EXPECT_EQ(fileBytes(path), QByteArray("\xFF\xFE") + utf16le("[s]\r\nk=v\r\n"));
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("r.ini")}));
}

TEST(ZorvIniFilesFile, FailuresToSaveAreRaised)
{
    TTempDir dir;
    QDir(dir.Path()).mkdir(QStringLiteral("folder"));
    for (const QString& path : {dir.File(QStringLiteral("no-such-folder/a.ini")), dir.File(QStringLiteral("folder"))}) {
        TZorvMemIniFile ini(path);
        ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
        EXPECT_THROW(ini.UpdateFile(), EFOpenError) << path.toStdString();
        EXPECT_THROW(ini.SetAutoSave(true), EFOpenError) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("folder"))).isDir());
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// ---- Dual ini ----

void filledDual(TZorvDualIniFile& aDual, const char* aDefault, const char* aOverride)
{
    aDual.DefaultIniFile().SetAsString(QString::fromUtf8(aDefault));
    aDual.OverrideIniFile().SetAsString(QString::fromUtf8(aOverride));
}

TEST(ZorvIniFilesDual, ReadsTheOverrideOverTheDefault)
{
    TZorvDualIniFile dual;
    filledDual(dual, "[s]\r\nx=1\r\ny=5\r\nb=no\r\nn=abc\r\nm=4\r\n", "[s]\r\nx=2\r\nb=yes\r\nm=abc\r\n");
    EXPECT_EQ(dual.ReadInteger(QStringLiteral("s"), QStringLiteral("x"), 0), 2);
    EXPECT_EQ(dual.ReadInteger(QStringLiteral("s"), QStringLiteral("y"), 0), 5);
    EXPECT_EQ(dual.ReadInteger(QStringLiteral("s"), QStringLiteral("z"), 9), 9);
    EXPECT_EQ(dual.ReadInteger(QStringLiteral("s"), QStringLiteral("n"), 9), 9);
    EXPECT_EQ(dual.ReadInteger(QStringLiteral("s"), QStringLiteral("m"), 9), 4);
    EXPECT_EQ(dual.ReadString(QStringLiteral("s"), QStringLiteral("x"), QString()), QStringLiteral("2"));
    EXPECT_EQ(dual.ReadString(QStringLiteral("s"), QStringLiteral("y"), QString()), QStringLiteral("5"));
    EXPECT_TRUE(dual.ReadBool(QStringLiteral("s"), QStringLiteral("b"), false));
    EXPECT_EQ(dual.ReadFloat(QStringLiteral("s"), QStringLiteral("y"), 0), 5.0);
    EXPECT_EQ(dual.ReadDateTime(QStringLiteral("s"), QStringLiteral("none"), 3.5), 3.5);
}

TEST(ZorvIniFilesDual, AWriteEqualToTheDefaultDeletesTheKeyFromTheOverride)
{
    TZorvDualIniFile dual;
    filledDual(dual, "[s]\r\nx=1\r\n", "[s]\r\nx=2\r\nt=A\r\nf=1,5\r\nb=1\r\n");
    dual.WriteInteger(QStringLiteral("s"), QStringLiteral("x"), 1, 1);
    dual.WriteString(QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("A"));
    dual.WriteFloat(QStringLiteral("s"), QStringLiteral("f"), 1.5, 1.5);
    dual.WriteBool(QStringLiteral("s"), QStringLiteral("b"), true, true);
    dual.WriteInteger(QStringLiteral("s"), QStringLiteral("new"), 3, 1);
    dual.WriteDateTime(QStringLiteral("s"), QStringLiteral("d"), 2, 1);
    EXPECT_EQ(sectionLines(dual.OverrideIniFile(), QStringLiteral("s")),
              QStringList({QStringLiteral("t=a"), QStringLiteral("new=3"), QStringLiteral("d=2")}));
    EXPECT_EQ(sectionLines(dual.DefaultIniFile(), QStringLiteral("s")), QStringList({QStringLiteral("x=1")}));
}

TEST(ZorvIniFilesDual, SectionsComeFromTheOverrideElseTheDefaultOrMerged)
{
    TZorvDualIniFile dual;
    dual.SetHungryRead(true);
    filledDual(dual, "[s]\r\na=d1\r\nB=d2\r\nfree\r\nother\r\n[only]\r\nk=1\r\n", "[s]\r\nb=o2\r\nfree\r\n");
    QStringList keys;
    dual.ReadSection(QStringLiteral("s"), keys);
    EXPECT_EQ(keys, QStringList({QStringLiteral("b"), QString()}));
    keys.clear();
    dual.ReadSection(QStringLiteral("only"), keys);
    EXPECT_EQ(keys, QStringList({QStringLiteral("k")}));

    struct Case {
        const char* section;
        bool merged;
        QStringList expected;
    } cases[] = {
        {"s", false, {QStringLiteral("b=o2"), QStringLiteral("free")}},
        {"s", true, {QStringLiteral("b=o2"), QStringLiteral("free"), QStringLiteral("a=d1"), QStringLiteral("other")}},
        {"only", true, {QStringLiteral("k=1")}},
        {"none", true, {}},
    };
    for (const Case& c : cases) {
        QStringList lines;
        dual.ReadSectionValues(QString::fromUtf8(c.section), lines, c.merged);
        EXPECT_EQ(lines, c.expected) << c.section << " merged " << c.merged;
    }
}

TEST(ZorvIniFilesDual, OpeningNamedFilesDoesNotRewriteThemAndWritesSaveTheTarget)
{
    TTempDir dir;
    const QString defaultFn = dir.File(QStringLiteral("default.ini"));
    const QString overrideFn = dir.File(QStringLiteral("override.ini"));
    const QByteArray defaultBytes("[b]\nfree text\nx=1\n[a]\ny=2\n");
    const QByteArray overrideBytes("[s]\nk=\xE9\n");
    writeBytes(defaultFn, defaultBytes);
    writeBytes(overrideFn, overrideBytes);
    {
        TZorvDualIniFile dual(defaultFn, overrideFn);
        EXPECT_EQ(dual.ReadInteger(QStringLiteral("b"), QStringLiteral("x"), 0), 1);
        EXPECT_EQ(fileBytes(defaultFn), defaultBytes);
        EXPECT_EQ(fileBytes(overrideFn), overrideBytes);

        dual.WriteInteger(QStringLiteral("b"), QStringLiteral("x"), 5, 1);
        EXPECT_EQ(fileBytes(overrideFn), QByteArray("\xFF\xFE") + utf16le("[b]\r\nx=5\r\n[s]\r\nk=") + QByteArray("\xE9\x00\r\x00\n\x00", 6));
        EXPECT_EQ(fileBytes(defaultFn), defaultBytes);
    }
    {
        TZorvDualIniFile same(defaultFn, defaultFn);
        same.WriteString(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("3"), QString());
        EXPECT_EQ(fileBytes(defaultFn), QByteArray("\xFF\xFE") + utf16le("[a]\r\ny=3\r\n[b]\r\nx=1\r\n"));
        EXPECT_EQ(same.OverrideIniFile().AsString(), QStringLiteral("[a]\r\ny=2\r\n[b]\r\nx=1\r\n"));
    }
}

}  // namespace
