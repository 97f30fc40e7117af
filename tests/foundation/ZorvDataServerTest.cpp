// What the program and the data server agree on: the time stamp, the check
// value GUID_HASH (fixed vectors, worked out with the formula written in
// README.md), and how a reply is read.

#include "foundation/ZorvDataServer.h"
#include "foundation/ZorvExceptions.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* aUtf8) { return QString::fromUtf8(aUtf8); }

TEST(ZorvDataServerTimeStamp, UtcWithTheGivenTimeSeparator)
{
    const QDateTime utc(QDate(2019, 2, 9), QTime(14, 5, 33), Qt::UTC);
    EXPECT_EQ(TZorvDataServer::TimeStamp(utc, u':'), "2019-02-09 14:05:33");
    EXPECT_EQ(TZorvDataServer::TimeStamp(utc, u'.'), "2019-02-09 14.05.33");
    // The time is turned into UTC first: 15:05:33 at one hour east of UTC is stamped 14:05:33. The
    // separator goes only between the time fields.
    const QDateTime anHourEast(QDate(2019, 2, 9), QTime(15, 5, 33), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(TZorvDataServer::TimeStamp(anHourEast, u':'), "2019-02-09 14:05:33") << "always UTC";
}

TEST(ZorvDataServerGuidHash, FixedVectors)
{
    const struct {
        const char* guid;
        const char* timeStamp;
        const char* hash;
    } cases[] = {
        {"{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}", "2019-02-09 14:05:33", "81767854"},
        {"{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}", "2019-02-09 14.05.33", "81767854"},
        {"{6b1e2c7a-3f4d-4e8b-9a21-5c0d7e9f1b36}", "2019-02-09 14:05:33", "81767854"},
        {"6B1E2C7A3F4D4E8B9A215C0D7E9F1B36", "2019-02-09 14:05:34", "81767855"},
        {"{00000000-0000-0000-0000-000000000000}", "2000-01-01 00:00:00", "8388632"},
        {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "2099-12-31 23:59:59", "31394031"},
    };
    // The hash passes over braces, dashes and letter case in the identifier, and over the time
    // separator, so the first three rows give one value; a second later gives another.
    for (const auto& c : cases)
        EXPECT_EQ(TZorvDataServer::GuidHash(q(c.guid), q(c.timeStamp)), q(c.hash)) << c.guid << " " << c.timeStamp;
}

TEST(ZorvDataServerGuidHash, RefusesAnIdentifierThatIsNot32HexDigits)
{
    // Refused: empty, 31 and 33 digits, a G, and a space where a dash stands.
    for (const char* guid : {"", "{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B3}", "{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36A}",
                             "{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B3G}", "{6B1E2C7A 3F4D-4E8B-9A21-5C0D7E9F1B36}"})
        EXPECT_THROW(TZorvDataServer::GuidHash(q(guid), q("2019-02-09 14:05:33")), EConvertError) << guid;
}

TEST(ZorvDataServerReply, SuccessIsAFirstLineOfExactlyTheWord)
{
    const struct {
        const char* reply;
        bool success;
    } cases[] = {
        {"success", true},
        {"success\r\nname=Ann", true},
        {"success\nname=Ann", true},
        {"\xEF\xBB\xBFsuccess\r\n", true},
        {"unsuccessful", false},
        {"not successful\r\nsuccess", false},
        {"Login success", false},
        {"Success", false},
        {"success ", false},
        {" success", false},
        {"", false},
        {"ERROR: success", false},
    };
    // Only a first line that is exactly the lowercase word counts, ended by \r\n, \n or the text's
    // end. A UTF-8 byte-order mark before it is passed over, and a later line saying success
    // counts for nothing.
    for (const auto& c : cases)
        EXPECT_EQ(TZorvDataServer::IsSuccessReply(q(c.reply)), c.success) << c.reply;
}

using TSettings = QList<QPair<QString, QString>>;

TSettings settingsOf(const QString& aReply)
{
    // Collects the settings in the order they are handed over.
    TSettings settings;
    TZorvDataServer::ForEachReplySetting(
        aReply, [&settings](const QString& aKey, const QString& aValue) { settings.append({aKey, aValue}); });
    return settings;
}

TEST(ZorvDataServerReply, SettingsAreTheKeyValueLinesAfterTheFirst)
{
    // Lines with an empty key or no '=' are skipped.
    EXPECT_EQ(settingsOf(q("success\r\ncolour=blue\r\n=x\r\nnote")), (TSettings{{"colour", "blue"}}));
    // The line is trimmed, then split at its first '=' only, keeping inner spaces; an empty value
    // or an empty line is skipped.
    EXPECT_EQ(settingsOf(q("success\n  a = b=c  \r\nend=\r\n\r\nx=1")), (TSettings{{"a ", " b=c"}, {"x", "1"}}));
    // A lone \r ends a line too, so \r\r\n leaves an empty line, which is skipped.
    EXPECT_EQ(settingsOf(q("\xEF\xBB\xBFsuccess\r\r\nk=v\r")), (TSettings{{"k", "v"}}));
    EXPECT_EQ(settingsOf(q("unsuccessful\r\ncolour=blue")), TSettings{}) << "no success, no settings";
}

// A reply is read a line at a time where it lies, the settings handed over
// one by one: a reply of many lines holds no text per line.
TEST(ZorvDataServerReply, AReplyOfManyLinesIsReadALineAtATime)
{
    const QString crs = QStringLiteral("success") + QString(100000, u'\r') + QStringLiteral("k=v");
    // Each \r ends an empty line, so the settings start after 100,000 of them.
    EXPECT_TRUE(TZorvDataServer::IsSuccessReply(crs));
    EXPECT_EQ(settingsOf(crs), (TSettings{{"k", "v"}}));

    const QString lines = QStringLiteral("success\n") + QStringLiteral("a=b\n").repeated(20000);
    int settings = 0;
    TZorvDataServer::ForEachReplySetting(lines, [&settings](const QString& aKey, const QString& aValue) {
        settings += aKey == u"a" && aValue == u"b";
    });
    // Every one of the 20,000 lines is handed over.
    EXPECT_EQ(settings, 20000);
    // A million newlines put an empty first line ahead of the word, so this is not a success
    // reply.
    EXPECT_FALSE(TZorvDataServer::IsSuccessReply(QString(1000000, u'\n') + QStringLiteral("success")));
}

}  // namespace
