/*
 * Tests the text and image tag databases, which keep a set of default entries plus named language
 * lists, each entry found by name regardless of case. Small helpers build binary records inline on
 * a TMemoryStream, load them with LoadFromStream and compare what SaveToStream writes back, either
 * byte for byte or through the JSON that PythonTagStream returns. The tests cover the lookup
 * fallback order, setting and deleting with the dirty flag, stream merging and damaged records,
 * file load, replace, import and export, translator text rows, the FindNext search cursor, and the
 * PNG and legacy zlib storage of image entries.
 */
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"
#include "tests/foundation/ImageSamples.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadCpuTime.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QString q(const char* aUtf8) { return QString::fromUtf8(aUtf8); }

// Runs the writer on a fresh memory stream and returns every byte it wrote, so each test can
// describe a record as a lambda right where it is used.
QByteArray record(const std::function<void(TMemoryStream&)>& aWrite)
{
    TMemoryStream stream;
    aWrite(stream);
    return stream.Data();
}

// Text entries {name, hint, text} as a counted run of the tag database record.
void writeTextEntries(TStream& aStream, std::initializer_list<std::array<const char*, 3>> aEntries)
{
    // The count comes from the list itself, so it always matches the entries that follow; the
    // damaged-record test writes mismatched counts by hand to break that.
    aStream.WriteInt(static_cast<qint32>(aEntries.size()));
    for (const auto& entry : aEntries) {
        aStream.WriteString(q(entry[0]));
        aStream.WriteString(q(entry[1]));
        aStream.WriteString(q(entry[2]));
    }
}

void load(TZorvTagDatabase& aDb, const QByteArray& aBytes)
{
    TMemoryStream stream(aBytes);
    aDb.LoadFromStream(stream);
}

QByteArray saved(TZorvTagDatabase& aDb)
{
    TMemoryStream stream;
    aDb.SaveToStream(stream);
    return stream.Data();
}

// The "missing" result keeps an absent file from comparing equal to an empty one.
QByteArray fileBytes(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

QJsonObject json(const char* aText) { return QJsonDocument::fromJson(aText).object(); }

QStringList languages(const TZorvTagDatabase& aDb)
{
    QStringList list;
    aDb.FillLanguageList(list);
    return list;
}

QStringList names(const TZorvTagDatabase& aDb, const QString& aLang)
{
    // Seeded with "stale" so the expectations show that FillTagNameList replaces the list's
    // contents instead of appending to them.
    QStringList list{QStringLiteral("stale")};
    aDb.FillTagNameList(list, aLang);
    return list;
}

// Defaults a, b, d; the list EN {b}; the list fr {a}.
void fillLookupSample(TZorvTextTagDatabase& aDb)
{
    aDb.SetDefaultTag(QStringLiteral("a"), QStringLiteral("def-a"), QString());
    aDb.SetDefaultTag(QStringLiteral("b"), QStringLiteral("def-b"), QString());
    aDb.SetDefaultTag(QStringLiteral("d"), QStringLiteral("def-d"), QStringLiteral("hint-d"));
    aDb.SetTag(QStringLiteral("a"), QStringLiteral("fr"), QStringLiteral("fr-a"), QStringLiteral("hint-fr"));
    // The first SetTag on a database without lists creates EN before fr, so at this point EN holds
    // only b and fr holds only a.
    aDb.SetTag(QStringLiteral("b"), QStringLiteral("EN"), QStringLiteral("en-b"), QString());
}

// ---- lookups ---------------------------------------------------------------

TEST(ZorvTagLookup, TheLanguageThenTheFirstListThenTheDefaults)
{
    TZorvTextTagDatabase db;
    fillLookupSample(db);
    const struct {
        const char* tag;
        const char* lang;
        TZorvTagSourceType source;
        const char* text;
    } cases[] = {
        {"a", "fr", stOverride, "fr-a"},
        {"A", "FR", stOverride, "fr-a"},
        {"b", "fr", stDefaultLangOverride, "en-b"},
        {"d", "fr", stDefault, "def-d"},
        {"x", "fr", stNotFound, ""},
        {"a", "", stDefault, "def-a"},
        {"a", "de", stDefault, "def-a"},
        {"b", "", stDefaultLangOverride, "en-b"},
    };
    // Each case traces the fallback order: the asked-for list, matched without regard to case
    // ("A"/"FR"); then the first list, EN, which reports stDefaultLangOverride; then the defaults;
    // and otherwise stNotFound with empty text. An empty or unknown code skips the first step, so
    // "a" with "de" lands on def-a, while "b" with "" is found in EN.
    for (const auto& c : cases) {
        // Preset to stOverride so that a lookup which never writes the source fails every case
        // that expects something else.
        TZorvTagSourceType source = stOverride;
        EXPECT_EQ(db.GetTag(q(c.tag), q(c.lang), source).Text(), q(c.text)) << c.tag << "/" << c.lang;
        EXPECT_EQ(source, c.source) << c.tag << "/" << c.lang;
    }
    EXPECT_EQ(db.TagHint(QStringLiteral("a"), QStringLiteral("fr")), QStringLiteral("hint-fr"));
    // A name found nowhere gives an empty text rather than raising.
    EXPECT_EQ(db.TagText(QStringLiteral("x"), QString()), QString());
}

TEST(ZorvTagLookup, ACodeSortingBeforeENMakesItsListTheFirst)
{
    TZorvTextTagDatabase db;
    fillLookupSample(db);
    // "de" sorts before "EN", so the new de list becomes the first list and takes over the
    // fallback for fr. Asking for "en" still hits EN directly, which is why that lookup reports
    // stOverride.
    db.SetTag(QStringLiteral("b"), QStringLiteral("de"), QStringLiteral("de-b"), QString());
    TZorvTagSourceType source;
    EXPECT_EQ(db.GetTag(QStringLiteral("b"), QStringLiteral("fr"), source).Text(), QStringLiteral("de-b"));
    EXPECT_EQ(source, stDefaultLangOverride);
    EXPECT_EQ(db.GetTag(QStringLiteral("b"), QStringLiteral("en"), source).Text(), QStringLiteral("en-b"));
    EXPECT_EQ(source, stOverride);
}

TEST(ZorvTagLookup, WithoutListsLookupsGoStraightToTheDefaults)
{
    TZorvTextTagDatabase db;
    db.SetDefaultTag(QStringLiteral("a"), QStringLiteral("def-a"), QString());
    TZorvTagSourceType source;
    EXPECT_EQ(db.GetTag(QStringLiteral("a"), QStringLiteral("fr"), source).Text(), QStringLiteral("def-a"));
    EXPECT_EQ(source, stDefault);
    // An absent default comes back as an empty entry, with the source set to stNotFound.
    EXPECT_EQ(db.GetDefaultTag(QStringLiteral("b"), source).Hint(), QString());
    EXPECT_EQ(source, stNotFound);
}

// ---- setting and deleting --------------------------------------------------

TEST(ZorvTagSetting, AnEmptyDatabaseGetsTheListENFirst)
{
    const struct {
        const char* lang;
        QStringList languages;
        const char* holder;
    } cases[] = {
        {"fr", {"EN", "fr"}, "fr"},
        {"", {"EN"}, "EN"},
        {"en", {"EN"}, "EN"},
        {"de", {"de", "EN"}, "de"},
    };
    // Each case starts from an empty database. Setting one tag always creates EN, and an empty
    // code or "en" puts the tag there, while "fr" or "de" adds a list of its own. The lists stay
    // sorted, so de comes before EN.
    for (const auto& c : cases) {
        TZorvTextTagDatabase db;
        db.SetTag(QStringLiteral("t"), q(c.lang), QStringLiteral("x"), QString());
        EXPECT_TRUE(db.Dirty());
        EXPECT_EQ(languages(db), c.languages) << c.lang;
        EXPECT_EQ(names(db, q(c.holder)), QStringList{QStringLiteral("t")}) << c.lang;
    }
}

TEST(ZorvTagSetting, StatusCountsTheDefaultsAndEachList)
{
    TZorvTextTagDatabase db;
    // Status lists the defaults count first, then one count per list in list order, separated by
    // colons; with nothing stored it is just "{}".
    EXPECT_EQ(db.Status(), QStringLiteral("{}"));
    for (const char* name : {"a", "b", "c"})
        db.SetDefaultTag(q(name), QString(), QString());
    for (const char* name : {"a", "b"})
        db.SetTag(q(name), QString(), QString(), QString());
    for (const char* name : {"a", "b", "c", "d", "e"})
        db.SetTag(q(name), QStringLiteral("fr"), QString(), QString());
    // An empty language code goes to EN, so the two middle calls count there: 3 defaults, 2 in EN,
    // 5 in fr.
    EXPECT_EQ(db.Status(), QStringLiteral("{3:2:5}"));
}

TEST(ZorvTagSetting, DeletingMarksDirtyOnlyWhenAnEntryGoes)
{
    TZorvTextTagDatabase db;
    fillLookupSample(db);
    const struct {
        const char* tag;
        const char* lang;
        bool isDefault;
        bool dirty;
        const char* status;
    } cases[] = {
        {"x", "", true, false, "{3:1:1}"},   {"D", "", true, true, "{2:1:1}"},  {"b", "fr", false, false, "{2:1:1}"},
        {"b", "", false, true, "{2:0:1}"},   {"a", "de", false, false, "{2:0:1}"}, {"A", "FR", false, true, "{2:0:0}"},
    };
    // The cases run in order on the same database, which starts at {3:1:1}. An unknown default or
    // a missing entry leaves the flag clear. "D" removes d whatever its case. "b" in fr does not
    // fall back to EN. "de" has no list. Lists emptied by deleting stay in Status as 0.
    for (const auto& c : cases) {
        // Cleared before each case so the check shows whether this one deletion alone marked the
        // database dirty.
        db.SetDirty(false);
        if (c.isDefault)
            db.DeleteDefaultTag(q(c.tag));
        else
            db.DeleteTag(q(c.tag), q(c.lang));
        EXPECT_EQ(db.Dirty(), c.dirty) << c.tag << "/" << c.lang;
        EXPECT_EQ(db.Status(), q(c.status)) << c.tag << "/" << c.lang;
    }
}

TEST(ZorvTagSetting, NameListsAreSortedWhileCollectedNamesKeepListOrder)
{
    TZorvTextTagDatabase db;
    for (const char* name : {"b", "C", "a"}) {
        db.SetDefaultTag(q(name), QString(), QString());
        db.SetTag(q(name), QString(), QString(), QString());
    }
    QStringList list{QStringLiteral("stale")};
    // Without a language the defaults are listed, sorted without regard to case, so "C" lands
    // after "b".
    db.FillTagNameList(list);
    EXPECT_EQ(list, (QStringList{"a", "b", "C"}));
    EXPECT_EQ(names(db, QString()), (QStringList{"a", "b", "C"}));
    // With no fr list the result is empty, and the seeded "stale" is gone as well.
    EXPECT_EQ(names(db, QStringLiteral("fr")), QStringList());
    QStringList collected{QStringLiteral("kept")};
    // CollectTagNames appends to what the list already holds. It adds the defaults in name order,
    // then the EN list in the order its names were set (b, C, a).
    db.CollectTagNames(collected);
    EXPECT_EQ(collected, (QStringList{"kept", "a", "b", "C", "b", "C", "a"}));
}

TEST(ZorvTagSetting, CollectTagVersionsCopiesEachVersionUnderItsLabel)
{
    TZorvTextTagDatabase db;
    fillLookupSample(db);
    db.SetTag(QStringLiteral("a"), QStringLiteral("EN"), QStringLiteral("en-a"), QString());
    const struct {
        const char* lang;
        QStringList labelsAndTexts;
    } cases[] = {
        {"fr", {"o:fr=fr-a", "o:EN=en-a", "o:--=def-a"}},
        {"", {"o:EN=en-a", "o:--=def-a"}},
        {"de", {"o:EN=en-a", "o:--=def-a"}},
        {"EN", {"o:EN=en-a", "o:EN=en-a", "o:--=def-a"}},
    };
    // Versions come from the asked-for list, then the first list, then the defaults labelled "--",
    // each prefixed by the given label. A missing list adds nothing ("", "de"), and asking for EN
    // lists EN twice because it is also the first list.
    for (const auto& c : cases) {
        std::vector<TZorvTagVersion> versions;
        db.CollectTagVersions(QStringLiteral("o"), QStringLiteral("a"), q(c.lang), versions);
        QStringList got;
        for (const TZorvTagVersion& version : versions)
            got.append(version.Label + u'=' + static_cast<const TZorvTextTagInfo&>(*version.Tag).Text());
        EXPECT_EQ(got, c.labelsAndTexts) << c.lang;
    }
}

// ---- streams ---------------------------------------------------------------

TEST(ZorvTagStreams, TheTextRecordAsPythonReadsIt)
{
    TZorvTextTagDatabase db;
    db.SetDefaultTag(QStringLiteral("b"), QStringLiteral("<p>B</p>"), QStringLiteral("hb"));
    db.SetDefaultTag(QStringLiteral("A"), QStringLiteral("a"), QString());
    db.SetTag(QStringLiteral("z"), QStringLiteral("fr"), QStringLiteral("zz"), QStringLiteral("h"));
    db.SetTag(QStringLiteral("y"), QStringLiteral("fr"), QStringLiteral("yy"), QString());
    db.SetTag(q("ü"), QString(), q("ü-text"), QString());
    // The defaults come out in name order, A before b, ignoring case. The empty code puts ü into
    // EN, which was created before fr. The fr list keeps z before y, the order in which they were
    // set, and the non-ASCII name and text survive the stream.
    EXPECT_EQ(PythonTagStream("text-db", saved(db)), json(R"({
        "defaults": [{"name": "A", "hint": "", "text": "a"}, {"name": "b", "hint": "hb", "text": "<p>B</p>"}],
        "languages": [
            {"code": "EN", "tags": [{"name": "\u00fc", "hint": "", "text": "\u00fc-text"}]},
            {"code": "fr", "tags": [{"name": "z", "hint": "h", "text": "zz"}, {"name": "y", "hint": "", "text": "yy"}]}]})"));
}

TEST(ZorvTagStreams, ASortedRecordReadsAndWritesBackByteForByte)
{
    // The layout is the defaults run, then the list count, then for each list its code followed by
    // its run. Because the lists and names are already in stored order, loading does not set the
    // dirty flag and saving reproduces the same bytes.
    const QByteArray sorted = record([](TStream& s) {
        writeTextEntries(s, {{{"a", "h1", "t1"}}, {{"B", "", "t2"}}});
        s.WriteInt(2);
        s.WriteString(QStringLiteral("de"));
        writeTextEntries(s, {{{"x", "", "1"}}});
        s.WriteString(QStringLiteral("EN"));
        writeTextEntries(s, {{{"a", "", ""}}, {{"b", "", "2"}}});
    });
    TZorvTextTagDatabase db;
    load(db, sorted);
    EXPECT_FALSE(db.Dirty());
    EXPECT_EQ(saved(db), sorted);

    TZorvTextTagDatabase unsorted;
    load(unsorted, record([](TStream& s) {
             writeTextEntries(s, {{{"b", "", ""}}, {{"A", "", ""}}});
             s.WriteInt(0);
         }));
    QStringList collected;
    unsorted.CollectTagNames(collected);
    // Defaults read out of order (b, A) are kept in name order.
    EXPECT_EQ(collected, (QStringList{"A", "b"}));
}

TEST(ZorvTagStreams, LoadingMergesIntoWhatIsThere)
{
    TZorvTextTagDatabase db;
    db.SetDefaultTag(QStringLiteral("a"), QStringLiteral("old"), QString());
    db.SetTag(QStringLiteral("x"), QStringLiteral("fr"), QStringLiteral("1"), QString());
    db.SetDirty(false);
    // Loading merges into the existing data: "A" replaces the default a, the list "FR" joins the
    // existing fr and keeps that spelling, X replaces x, and y is added. That gives {1:0:2} with
    // the EN list empty, and the dirty flag stays clear.
    load(db, record([](TStream& s) {
             writeTextEntries(s, {{{"A", "", "new"}}});
             s.WriteInt(1);
             s.WriteString(QStringLiteral("FR"));
             writeTextEntries(s, {{{"y", "", "2"}}, {{"X", "", "3"}}});
         }));
    EXPECT_FALSE(db.Dirty());
    EXPECT_EQ(db.Status(), QStringLiteral("{1:0:2}"));
    EXPECT_EQ(db.TagText(QStringLiteral("a"), QString()), QStringLiteral("new"));
    EXPECT_EQ(db.TagText(QStringLiteral("x"), QStringLiteral("fr")), QStringLiteral("3"));
    EXPECT_EQ(languages(db), (QStringList{"EN", "fr"}));
}

TEST(ZorvTagStreams, NamesInAnyOrderReadIntoNameOrderAndALaterNameReplacesAnEarlierOne)
{
    TZorvTextTagDatabase db;
    // The default C replaces the earlier c, and FR merges into fr, where its entry "FR" replaces
    // "fr". No EN list appears because the lists come from the record, and saving writes de and fr
    // in sorted order.
    load(db, record([](TStream& s) {
             writeTextEntries(s, {{{"c", "", "1"}}, {{"b", "", "2"}}, {{"C", "h", "3"}}, {{"a", "", "4"}}});
             s.WriteInt(3);
             for (const char* code : {"fr", "de", "FR"}) {
                 s.WriteString(q(code));
                 writeTextEntries(s, {{{code, "", code}}});
             }
         }));
    EXPECT_EQ(saved(db), record([](TStream& s) {
                  writeTextEntries(s, {{{"a", "", "4"}}, {{"b", "", "2"}}, {{"C", "h", "3"}}});
                  s.WriteInt(2);
                  s.WriteString(QStringLiteral("de"));
                  writeTextEntries(s, {{{"de", "", "de"}}});
                  s.WriteString(QStringLiteral("fr"));
                  writeTextEntries(s, {{{"FR", "", "FR"}}});
              }));
    EXPECT_EQ(db.TagText(QStringLiteral("x"), QStringLiteral("fr")), QString());
    // fr has no entry named de, so the lookup falls back to the first list, de.
    EXPECT_EQ(db.TagText(QStringLiteral("de"), QStringLiteral("Fr")), QStringLiteral("de")) << "the first list is de";
}

// Tags and languages whose names come in descending order read as fast as
// the same ones in ascending order.
TEST(ZorvTagStreams, ReadingCostsTheSameWhateverTheOrderOfTheNames)
{
    static constexpr int kNames = 20000;
    // Builds one record with kNames defaults and kNames empty language lists, whose names are in
    // either ascending or descending order.
    const auto recordOf = [](bool aDescending) {
        return record([aDescending](TStream& s) {
            const auto name = [aDescending](int i) {
                // The six-digit zero padding keeps string order equal to number order; for
                // example, i = 5 becomes "n000005". The descending version runs from 20000 down to
                // 1.
                return QStringLiteral("n%1").arg(aDescending ? kNames - i : i, 6, 10, QLatin1Char('0'));
            };
            s.WriteInt(kNames);
            for (int i = 0; i < kNames; ++i) {
                s.WriteString(name(i));
                s.WriteString(QString());
                s.WriteString(QString());
            }
            s.WriteInt(kNames);
            for (int i = 0; i < kNames; ++i) {
                s.WriteString(name(i));
                s.WriteInt(0);
            }
        });
    };
    // Measures only the load, with ThreadCpuSecondsOf, and checks that the lists end up sorted
    // whichever order they were read in.
    const auto readingCost = [](const QByteArray& aRecord) {
        TZorvTextTagDatabase db;
        const double seconds = ThreadCpuSecondsOf([&] { load(db, aRecord); });
        QStringList codes;
        db.FillLanguageList(codes);
        EXPECT_EQ(codes.size(), kNames);
        EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
        return seconds;
    };
    const QByteArray ascending = recordOf(false);
    const QByteArray descending = recordOf(true);
    const double ascendingSeconds = readingCost(ascending);
    const double descendingSeconds = readingCost(descending);
    // The descending read must cost less than four times the ascending read.
    EXPECT_LT(descendingSeconds, 4 * ascendingSeconds) << descendingSeconds << " s against " << ascendingSeconds << " s";
}

TEST(ZorvTagStreams, HostileRecordsRaiseAndKeepWhatWasReadBefore)
{
    // The expected message for most cases is simply whatever a default EReadError reports.
    const QString readError = EReadError().Message();
    const struct {
        const char* what;
        bool image;
        std::function<void(TMemoryStream&)> write;
        const char* status;
        QString message;
    } cases[] = {
        {"negative count", false, [](TStream& s) { s.WriteInt(-1); }, "{}", readError},
        {"count beyond the bytes", false, [](TStream& s) { s.WriteInt(1000); s.WriteInt(0); }, "{}", readError},
        {"second entry cut short", false,
         [](TMemoryStream& s) {
             writeTextEntries(s, {{{"keep", "", "1"}}, {{"cut", "", "2"}}});
             // Cutting the last two bytes leaves the first entry whole, so "keep" is loaded before
             // the read fails; the expected status {1} shows it stays.
             s.SetSize(s.Size() - 2);
         },
         "{1}", readError},
        {"list count beyond the bytes", false,
         [](TStream& s) {
             writeTextEntries(s, {{{"keep", "", ""}}});
             s.WriteInt(5);
         },
         "{1}", readError},
        {"image version 1", true,
         [](TStream& s) {
             // legacyImageRecord writes the byte count right after the three strings; these
             // records write -1 there instead. The integers line up with the flag, version, format
             // and size that the image tests read back, followed by a list count of 0. Here the
             // version is 1, one past the highest accepted version.
             s.WriteInt(1);
             for (const char* text : {"img", "hint", "meta"})
                 s.WriteString(q(text));
             for (qint32 value : {-1, 1, 1, 0, 0})
                 s.WriteInt(value);
         },
         "{}", q("ReadVersion out of bounds (1 vs 0) at \"TZorvImageTagInfo.LoadFromStream\".")},
        {"image format 7", true,
         [](TStream& s) {
             // Format 7 is none that the reader accepts, so it raises.
             s.WriteInt(1);
             for (const char* text : {"img", "", ""})
                 s.WriteString(q(text));
             for (qint32 value : {-1, 0, 7, 0, 0})
                 s.WriteInt(value);
         },
         "{}", readError},
        {"image byte count negative", true,
         [](TStream& s) {
             // A negative byte count is refused rather than used as a length.
             s.WriteInt(1);
             for (const char* text : {"img", "", ""})
                 s.WriteString(q(text));
             for (qint32 value : {-1, 0, 1, -5, 0})
                 s.WriteInt(value);
         },
         "{}", readError},
    };
    for (const auto& c : cases) {
        TZorvTextTagDatabase texts;
        TZorvImageTagDatabase images;
        // Both kinds of database go through the same base-class load path, so one table can cover
        // text and image records.
        TZorvTagDatabase& db = c.image ? static_cast<TZorvTagDatabase&>(images) : texts;
        try {
            load(db, record(c.write));
            // Reached only if a damaged record loads without raising.
            ADD_FAILURE() << c.what << " loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
        // Whatever was read before the failure stays in the database.
        EXPECT_EQ(db.Status(), q(c.status)) << c.what;
    }
}

// ---- files -----------------------------------------------------------------

TEST(ZorvTagFiles, LoadAndReplaceFromFileMarkDirtyAndAMissingFileChangesNothing)
{
    TTempDir dir;
    const QString fn = dir.File(QStringLiteral("tags.db"));
    TZorvTextTagDatabase source;
    fillLookupSample(source);
    source.SaveToFile(fn);
    // SaveToFile writes exactly the bytes that SaveToStream produces.
    EXPECT_EQ(fileBytes(fn), saved(source));

    TZorvTextTagDatabase db;
    db.SetDefaultTag(QStringLiteral("other"), QString(), QString());
    db.SetDirty(false);
    // A missing file raises EFOpenError for both calls and leaves the contents and the dirty flag
    // untouched.
    EXPECT_THROW(db.LoadFromFile(dir.File(QStringLiteral("missing.db"))), EFOpenError);
    EXPECT_THROW(db.ReplaceFromFile(dir.File(QStringLiteral("missing.db"))), EFOpenError);
    EXPECT_FALSE(db.Dirty());
    EXPECT_EQ(db.Status(), QStringLiteral("{1}"));
    db.LoadFromFile(fn);
    // Unlike LoadFromStream, LoadFromFile marks the database dirty. It merges the three sample
    // defaults with "other", giving 4 defaults.
    EXPECT_TRUE(db.Dirty());
    EXPECT_EQ(db.Status(), QStringLiteral("{4:1:1}"));
    db.SetDirty(false);
    db.ReplaceFromFile(fn);
    EXPECT_TRUE(db.Dirty());
    // ReplaceFromFile drops "other", so the result saves the same as the source.
    EXPECT_EQ(saved(db), saved(source));
}

TEST(ZorvTagFiles, ExportWritesTheDefaultsAfterAByteOrderMarkAndImportReplacesByName)
{
    TTempDir dir;
    const QString fn = dir.File(QStringLiteral("tags.export"));
    TZorvTextTagDatabase source;
    source.SetDefaultTag(QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("h"));
    source.SetTag(QStringLiteral("b"), QStringLiteral("fr"), QStringLiteral("not exported"), QString());
    source.Export(fn);
    EXPECT_EQ(PythonTagStream("text-export", fileBytes(fn)),
              json(R"({"defaults": [{"name": "a", "hint": "h", "text": "t"}]})"));

    QFile file(fn);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Overwrites the two leading mark bytes; the import below still succeeds.
    file.write("XX");  // the mark is read, not checked
    file.close();
    TZorvTextTagDatabase db;
    db.SetDefaultTag(QStringLiteral("A"), QStringLiteral("old"), QString());
    db.SetDefaultTag(QStringLiteral("c"), QStringLiteral("kept"), QString());
    db.SetDirty(false);
    db.Import(fn);
    // Import replaces entries whose names match without regard to case, so "A" takes on a's text
    // and hint while c stays. The dirty flag stays clear.
    EXPECT_FALSE(db.Dirty());
    EXPECT_EQ(db.Status(), QStringLiteral("{2}"));
    EXPECT_EQ(db.TagText(QStringLiteral("a"), QString()), QStringLiteral("t"));
    EXPECT_EQ(db.TagHint(QStringLiteral("A"), QString()), QStringLiteral("h"));
}

// Names and codes come from module files: none may lead out of the folder.
TEST(ZorvTagFiles, ExportToFilesKeepsEveryFileInsideTheFolder)
{
    TZorvTextTagDatabase db;
    load(db, record([](TStream& s) {
             // The names include path separators, ".." and a multi-line UTF-8 text, and one list
             // has an empty code.
             writeTextEntries(s, {{{"../../escape", "", "e"}}, {{"a/b", "hb", ""}}, {{"..", "", "dots \xc3\xbc\nline"}}});
             s.WriteInt(2);
             s.WriteString(QString());
             writeTextEntries(s, {{{"n", "", "1"}}});
             s.WriteString(QStringLiteral("../x"));
             writeTextEntries(s, {{{"t", "", "2"}}});
         }));
    TTempDir dir;
    db.ExportToFiles(dir.Path() + QStringLiteral("/out/"));

    QStringList files;
    for (QDirIterator it(dir.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files.append(QDir(dir.Path()).relativeFilePath(it.next()));
    files.sort();
    // Each "/" becomes "_" and a lone ".." becomes "__", so every path stays under out/. The
    // defaults go into "defaults" and the empty code becomes "_". An entry writes .xhtml only when
    // it has text and .hint only when it has a hint, so a/b leaves just a hint file.
    EXPECT_EQ(files, (QStringList{"out/.._x/t.xhtml", "out/_/n.xhtml", "out/defaults/.._.._escape.xhtml",
                                  "out/defaults/__.xhtml", "out/defaults/a_b.hint"}));
    // The UTF-8 bytes are kept, each line end becomes CRLF, and a final CRLF is added.
    EXPECT_EQ(fileBytes(dir.File(QStringLiteral("out/defaults/__.xhtml"))), QByteArray("dots \xc3\xbc\r\nline\r\n"));
    EXPECT_EQ(fileBytes(dir.File(QStringLiteral("out/defaults/a_b.hint"))), QByteArray("hb\r\n"));
}

// ---- texts for translators and the search cursor ---------------------------

TEST(ZorvTagTexts, CollectTextGivesRowsOfSixFromTheDefaultsTheFirstListAndTheLanguagesAsked)
{
    TZorvTextTagDatabase db;
    db.SetDefaultTag(QStringLiteral("CSS_main"), QStringLiteral("<p>x</p>"), QString());
    db.SetDefaultTag(QStringLiteral("css_lower"), QStringLiteral("y"), QString());
    db.SetDefaultTag(QStringLiteral("head"), QStringLiteral("<h1> Title&nbsp;</h1>"), QStringLiteral("h"));
    db.SetDefaultTag(QStringLiteral("blank"), QStringLiteral("<br/>&nbsp;"), QString());
    db.SetTag(QStringLiteral("greet"), QString(), QStringLiteral("Hi"), QString());
    db.SetTag(QStringLiteral("greet"), QStringLiteral("fr"), QStringLiteral("Salut"), QString());
    TZorvStringListList rows(true);
    // es has no list, so only the defaults, the first list (labelled with an empty code) and fr
    // give rows.
    db.CollectText(rows, {QStringLiteral("fr"), QStringLiteral("es")});
    QList<QStringList> got;
    for (const QStringList* row : rows)
        got.append(*row);
    // A row is: "tag", source label, name, hint, stored text and plain text. In the plain text the
    // markup is stripped and &nbsp; trimmed, so "<h1> Title&nbsp;</h1>" becomes "Title". CSS_main
    // and blank, whose plain text is empty, give no row, while css_lower does.
    EXPECT_EQ(got, (QList<QStringList>{{"tag", "default", "css_lower", "", "y", "y"},
                                       {"tag", "default", "head", "h", "<h1> Title&nbsp;</h1>", "Title"},
                                       {"tag", "", "greet", "", "Hi", "Hi"},
                                       {"tag", "fr", "greet", "", "Salut", "Salut"}}));
}

TEST(ZorvTagSearch, FindNextVisitsNamesThenHintAndTextAsOneThenTheLists)
{
    TZorvTextTagDatabase texts;
    texts.SetDefaultTag(QStringLiteral("alpha"), QStringLiteral("<b>find</b>"), QStringLiteral("Find me"));
    texts.SetDefaultTag(QStringLiteral("beta"), QStringLiteral("x"), QString());
    texts.SetTag(QStringLiteral("finder"), QString(), QStringLiteral("no"), QStringLiteral("find"));
    texts.SetTag(QStringLiteral("z"), QStringLiteral("fr"), QStringLiteral("FIND"), QString());
    TZorvImageTagDatabase images;
    images.SetDefaultTag(QStringLiteral("logo"), QImage(), QStringLiteral("find"));
    images.SetTag(QStringLiteral("find"), QString(), QImage(), QStringLiteral("find"));
    images.SetTag(QStringLiteral("other"), QString(), QImage(), QStringLiteral("find"));

    const struct {
        const TZorvTagDatabase* db;
        QList<std::array<int, 3>> matches;
    } cases[] = {
        {&texts, {{-1, 0, 0}, {-1, 0, 10}, {0, 0, -1}, {1, 0, 0}}},
        {&images, {{-1, 0, 0}, {0, 0, -1}}},
    };
    for (const auto& c : cases) {
        QList<std::array<int, 3>> got;
        int iList = -1;
        int iTag = 0;
        int pos = -1;
        while (c.db->FindNext(QStringLiteral("fInd"), iList, iTag, pos)) {
            got.append({iList, iTag, pos});
            // Moves the start past the match; without this FindNext would return the same hit
            // forever.
            ++pos;
        }
        EXPECT_EQ(got, c.matches);
        // When the search is exhausted, iList ends one past the last list index.
        EXPECT_EQ(iList, languages(*c.db).size());
    }
}

// ---- image entries ---------------------------------------------------------

QByteArray legacyImageRecord(const QByteArray& aStoredBytes)
{
    return record([&](TStream& s) {
        s.WriteInt(1);
        for (const char* text : {"old", "hint", "legacy meta"})
            s.WriteString(q(text));
        s.WriteInt(aStoredBytes.size());
        s.WriteBuffer(aStoredBytes.constData(), aStoredBytes.size());
        s.WriteInt(0);
    });
}

QString metaOf(const QImage& aImage, qsizetype aPngSize)
{
    // The expected meta text: width, height and PNG byte size, each ending in CRLF, followed by
    // RGBA.
    return QStringLiteral("width=%1\r\nheight=%2\r\ncompressed_size=%3\r\nRGBA\r\n")
        .arg(aImage.width())
        .arg(aImage.height())
        .arg(aPngSize);
}

TEST(ZorvImageTags, APictureIsStoredAsPngAndDescribedInTheMeta)
{
    const QImage picture = SamplePicture();
    TZorvImageTagDatabase db;
    db.SetDefaultTag(QStringLiteral("pic"), picture, QStringLiteral("h"));
    TZorvTagSourceType source;
    const TZorvImageTagInfo& tag = db.GetTag(QStringLiteral("pic"), QString(), source);
    EXPECT_EQ(tag.Format(), TZorvImageTagInfo::kFormatPng);
    EXPECT_EQ(tag.Meta(), metaOf(picture, tag.StoredBytes().size()));
    // fr has no entry, so TagMeta falls back to the default's meta.
    EXPECT_EQ(db.TagMeta(QStringLiteral("pic"), QStringLiteral("fr")), tag.Meta());
    EXPECT_EQ(PixelsOf(db.TagBitmap(QStringLiteral("pic"), QString())), PixelsOf(picture));

    // Saved as a new-layout entry: flag -1, version 0 and format 1, with the stored byte size.
    const QJsonObject entry = PythonTagStream("image-db", saved(db))[u"defaults"].toArray()[0].toObject();
    EXPECT_EQ(entry[u"name"].toString(), QStringLiteral("pic"));
    EXPECT_EQ(entry[u"hint"].toString(), QStringLiteral("h"));
    EXPECT_EQ(entry[u"meta"].toString(), tag.Meta());
    EXPECT_EQ(entry[u"flag"].toInt(), -1);
    EXPECT_EQ(entry[u"version"].toInt(), 0);
    EXPECT_EQ(entry[u"format"].toInt(), 1);
    EXPECT_EQ(entry[u"size"].toInt(), tag.StoredBytes().size());
    EXPECT_EQ(entry[u"pixels"].toObject(), PixelsOf(picture));
}

TEST(ZorvImageTags, ALegacyEntryDecodesOnFirstRequestAndIsWrittenBackAsPng)
{
    const QImage picture = SamplePicture(5, 3, true);
    TZorvImageTagDatabase db;
    load(db, legacyImageRecord(PythonLegacyBmp(picture)));
    TZorvTagSourceType source;
    const TZorvImageTagInfo& tag = db.GetTag(QStringLiteral("old"), QString(), source);
    // The entry stays in the legacy format after loading; it is only decoded when first asked for.
    EXPECT_EQ(tag.Format(), TZorvImageTagInfo::kFormatLegacyZlib);
    EXPECT_EQ(PixelsOf(tag.AsBitmap()), PixelsOf(picture));
    EXPECT_TRUE(tag.AsStream()->ReadTBytes(2) == "BM");
    const QString base64 = tag.AsBase64String();
    // The data URL prefix is 22 characters long, which is why mid(22) below leaves only the base64
    // payload.
    ASSERT_TRUE(base64.startsWith(u"data:image/png;base64,"));
    EXPECT_EQ(PythonPixels(QByteArray::fromBase64(base64.mid(22).toLatin1())), PixelsOf(picture));

    // Saving rewrites the legacy entry as PNG (format 1), rebuilds its meta and keeps its hint.
    const QJsonObject entry = PythonTagStream("image-db", saved(db))[u"defaults"].toArray()[0].toObject();
    EXPECT_EQ(entry[u"flag"].toInt(), -1);
    EXPECT_EQ(entry[u"format"].toInt(), 1);
    EXPECT_EQ(entry[u"pixels"].toObject(), PixelsOf(picture));
    EXPECT_EQ(entry[u"meta"].toString(), metaOf(picture, entry[u"size"].toInt()));
    EXPECT_EQ(entry[u"hint"].toString(), QStringLiteral("hint"));
}

TEST(ZorvImageTags, StreamsCopiesAndEntriesWithoutPicture)
{
    const QImage picture = SamplePicture();
    TZorvImageTagDatabase db;
    db.SetDefaultTag(QStringLiteral("pic"), picture, QStringLiteral("h"));
    db.SetTag(QStringLiteral("none"), QString(), QImage(), QStringLiteral("h"));
    TZorvTagSourceType source;
    const TZorvImageTagInfo& pic = db.GetTag(QStringLiteral("pic"), QString(), source);
    std::unique_ptr<TStream> stream = pic.AsStream();
    // The stream starts at position 0 and holds the stored PNG bytes in full.
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(PythonPixels(stream->ReadTBytes(static_cast<qint32>(stream->Size()))), PixelsOf(picture));
    // The copy carries the hint, the meta and the pixels.
    const std::unique_ptr<TZorvTagInfo> copy = pic.Copy();
    const auto& image = static_cast<const TZorvImageTagInfo&>(*copy);
    EXPECT_EQ(image.Hint(), QStringLiteral("h"));
    EXPECT_EQ(image.Meta(), metaOf(picture, image.StoredBytes().size()));
    EXPECT_EQ(PixelsOf(image.AsBitmap()), PixelsOf(picture));

    // An entry set with a null image and a name that is absent behave the same way: empty meta, a
    // null bitmap, an empty stream, and a data URL with nothing after the prefix.
    for (const char* name : {"none", "absent"}) {
        const TZorvImageTagInfo& empty = db.GetTag(q(name), QString(), source);
        EXPECT_FALSE(empty.HasImage()) << name;
        EXPECT_TRUE(empty.Meta().isEmpty()) << name;
        EXPECT_TRUE(empty.AsBitmap().isNull()) << name;
        EXPECT_EQ(empty.AsStream()->Size(), 0) << name;
        EXPECT_EQ(empty.AsBase64String(), QStringLiteral("data:image/png;base64,")) << name;
    }
    TZorvImageTagDatabase again;
    load(again, saved(db));
    // The picture-less entry, set with an empty code into EN, round-trips with a stored size of 0.
    EXPECT_EQ(PythonTagStream("image-db", saved(again))[u"languages"].toArray()[0][u"tags"][0][u"size"].toInt(), 0);
    EXPECT_TRUE(again.TagBitmap(QStringLiteral("none"), QString()).isNull());
}

TEST(ZorvImageTags, DamagedOrOversizedPicturesRaiseWhenAskedFor)
{
    QByteArray huge(kMaxImageFileBytes + 1, '\0');
    // kMaxImageFileBytes + 1 zero bytes compress to very little but inflate past the cap.
    // compressBound sizes the buffer for the worst case, and the truncate keeps only what
    // compress2 actually wrote.
    QByteArray bomb(compressBound(huge.size()), Qt::Uninitialized);
    uLongf bombSize = bomb.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(bomb.data()), &bombSize,
                        reinterpret_cast<const Bytef*>(huge.constData()), huge.size(), 9),
              Z_OK);
    bomb.truncate(bombSize);
    huge.clear();

    const struct {
        const char* what;
        QByteArray stored;
        // Each message is matched as a substring without regard to case; the empty one accepts any
        // message. The last case keeps only the first 20 bytes of a valid legacy stream.
        const char* message;
    } cases[] = {
        {"inflates past the cap", bomb, "larger than"},
        {"not zlib", QByteArray("not zlib at all"), "Decompression error"},
        {"zlib of no image", PythonLegacyBmp(SamplePicture(2, 2, true)).left(20), ""},
    };
    for (const auto& c : cases) {
        TZorvImageTagDatabase db;
        load(db, legacyImageRecord(c.stored));
        try {
            db.TagBitmap(QStringLiteral("old"), QString());
            ADD_FAILURE() << c.what << " decoded";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(q(c.message), Qt::CaseInsensitive)) << e.what();
        }
        TTempDir dir;
        // Saving also raises on the damaged entry, and leaves no file behind.
        EXPECT_ANY_THROW(db.SaveToFile(dir.File(QStringLiteral("tags.db")))) << c.what;
        EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("tags.db")))) << c.what;
    }
}

TEST(ZorvImageTags, ExportToFilesWritesEachPictureInTheEncodingItsNameAsksFor)
{
    const QImage picture = SamplePicture(4, 2, true);
    TZorvImageTagDatabase db;
    for (const char* name : {"logo.png", "plain", "photo.jpg"})
        db.SetDefaultTag(q(name), picture, QString());
    db.SetDefaultTag(QStringLiteral("empty"), QImage(), QStringLiteral("h"));
    TTempDir dir;
    db.ExportToFiles(dir.Path() + u'/');
    EXPECT_EQ(QDir(dir.File(QStringLiteral("defaults"))).entryList(QDir::Files),
              (QStringList{"logo.png", "photo.jpg", "plain"}));
    for (const char* name : {"logo.png", "plain"})
        EXPECT_EQ(PythonPixels(fileBytes(dir.File(QStringLiteral("defaults/") + q(name)))), PixelsOf(picture)) << name;
    EXPECT_TRUE(fileBytes(dir.File(QStringLiteral("defaults/photo.jpg"))).startsWith("\xFF\xD8"));
}

}  // namespace
