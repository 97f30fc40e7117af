/*
 * Checks TZorvFileUtils: joining and comparing paths, the special folders, unique and valid file
 * names, and the lost-and-found file that maps old folders to new ones. It also checks the search
 * that ResolveFilename, FindRealFilePath and FindRealDir make for files that moved, and asking the
 * user through an asker the host installs. The fixture points the user folders and the current
 * folder into fresh temporary folders and wraps each test in ClassInit and ClassDone. The expected
 * paths are built with At under the temporary root.
 */
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvPath.h"
#include "tests/foundation/TempUserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace {

void touch(const QString& aPath, const QByteArray& aBytes = "x")
{
    // Creates the missing parent folders first, so a test can place a file at any depth with one
    // call.
    QDir().mkpath(QFileInfo(aPath).absolutePath());
    QFile file(aPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << aPath.toStdString();
    file.write(aBytes);
}

QByteArray fileBytes(const QString& aPath)
{
    QFile file(aPath);
    // "<missing>" makes a comparison fail visibly instead of matching empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every test runs with the user's folders and the current folder in a fresh
// temporary folder, and with the class variables set up anew.
class ZorvFileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current folder is saved before it is moved into the temporary root, and ClassInit
        // runs only after the move.
        fSavedCurrent = QDir::currentPath();
        QDir().mkpath(Root() + QStringLiteral("/cwd"));
        QDir::setCurrent(Root() + QStringLiteral("/cwd"));
        TZorvFileUtils::ClassInit();
    }
    void TearDown() override
    {
        TZorvFileUtils::ClassDone();
        // The asker is cleared because a test's lambda captures that test's locals. The old
        // current folder is restored before the temporary folders go away with the fixture.
        TZorvFileUtils::SetMissingFileAsker({});
        QDir::setCurrent(fSavedCurrent);
    }

    QString Root() const { return fTemp.Path(); }
    // At(QString()) gives the root with a trailing slash, which the name-length tests rely on.
    QString At(const QString& aRelative) const { return Root() + u'/' + aRelative; }
    QString UserFolder(const char* aVariable) const { return fFolders.Folder(aVariable); }
    QString LocalAppData() const
    {
        // The local app-data folder is expected under XDG_DATA_HOME, with a trailing slash.
        return UserFolder("XDG_DATA_HOME") + QStringLiteral("/Tessavane/quenlar_foundation_tests/");
    }

private:
    TTempUserFolders fFolders;
    TTempDir fTemp;
    QString fSavedCurrent;
};

// ---- Paths and folders ----

TEST_F(ZorvFileUtilsTest, CombinePathJoinsPartsAndAFullPathPartReplacesWhatCameBefore)
{
    // A trailing delimiter is added only when asked for and is not doubled. An absolute later part
    // discards the earlier parts, and an empty part is dropped along with its delimiter.
    EXPECT_EQ(TZorvFileUtils::CombinePath(QStringLiteral("a"), QStringLiteral("b"), false), QStringLiteral("a/b"));
    EXPECT_EQ(TZorvFileUtils::CombinePath(QStringLiteral("a/"), QStringLiteral("b"), true), QStringLiteral("a/b/"));
    EXPECT_EQ(TZorvFileUtils::CombinePath(QStringLiteral("a/"), QStringLiteral("b/"), true), QStringLiteral("a/b/"));
    EXPECT_EQ(TZorvFileUtils::CombinePath(QStringLiteral("/x"), QStringLiteral("/abs"), false), QStringLiteral("/abs"));
    EXPECT_EQ(TZorvFileUtils::CombinePath(QString(), QStringLiteral("b"), false), QStringLiteral("b"));
    EXPECT_EQ(TZorvFileUtils::CombinePath(QStringLiteral("a"), QString(), false), QStringLiteral("a"));
    EXPECT_EQ(TZorvFileUtils::CombinePath(QStringLiteral("/r"), QStringLiteral("s"), QStringLiteral("t"), true),
              QStringLiteral("/r/s/t/"));
    EXPECT_EQ(TZorvFileUtils::CombinePath(QStringLiteral("/r"), QStringLiteral("s"), QStringLiteral("t"),
                                          QStringLiteral("u.txt"), false),
              QStringLiteral("/r/s/t/u.txt"));
}

TEST_F(ZorvFileUtilsTest, SpecialFoldersComeFromTheUsersFoldersWithATrailingDelimiter)
{
    // Both program folders come back as /opt/.
    EXPECT_EQ(TZorvFileUtils::GetDesktopPath(), UserFolder("HOME") + QStringLiteral("/Desktop/"));
    EXPECT_EQ(TZorvFileUtils::GetLocalAppDataPath(), LocalAppData());
    EXPECT_EQ(TZorvFileUtils::GetProgramFilesPath(), QStringLiteral("/opt/"));
    EXPECT_EQ(TZorvFileUtils::GetProgramFilesX86Path(), QStringLiteral("/opt/"));
}

TEST_F(ZorvFileUtilsTest, PathDifferenceStarsTheSharedTailAndBuildPathFromDifferenceFillsItIn)
{
    struct Case {
        const char* newPath;
        const char* oldPath;
        const char* difference;
        const char* otherOld;
        const char* rebuilt;
    } cases[] = {
        {"/x/common/sub", "/y/common/sub", "/x/*/*", "/z/common/sub", "/x/common/sub"},
        {"/x/common/sub/", "/y/common/sub/", "/x/*/*/", "/z/other/leaf/", "/x/other/leaf/"},
        {"/a/b", "/a/b", "/*/*", "/c/d", "/c/d"},
        {"/a/b", "/a/c", "/a/b", "/z/z", "/a/b"},
        {"rel/b", "/deep/er/rel/b", "*/*", "/q/w/e", "w/e"},
        {"/x/common/Sub", "/y/common/sub", "/x/common/Sub", "/z/common/sub", "/x/common/Sub"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TZorvFileUtils::PathDifference(QString::fromUtf8(c.newPath), QString::fromUtf8(c.oldPath)),
                  QString::fromUtf8(c.difference))
            << c.newPath;
        EXPECT_EQ(TZorvFileUtils::BuildPathFromDifference(QString::fromUtf8(c.difference), QString::fromUtf8(c.otherOld)),
                  QString::fromUtf8(c.rebuilt))
            << c.difference;
    }
}

TEST_F(ZorvFileUtilsTest, MovedPathPlacesTheOldPathUnderTheTryPathWhenThatFolderExists)
{
    QDir().mkpath(At(QStringLiteral("new/Common/sub/dir")));
    const QString tryPath = At(QStringLiteral("new/Common"));
    // "COMMON" in the first old path is matched without regard to case, and its remainder
    // "sub/dir" is placed under the try path because that folder exists. When the remainder is
    // missing, no component matches, or the old path is empty, the try path comes back.
    struct Case {
        const char* oldPath;
        std::optional<const char*> moved;  // nothing: the try path comes back
    } cases[] = {
        {"/x/COMMON/sub/dir", "new/Common/sub/dir"},
        {"/x/common/sub/", "new/Common/sub/"},
        {"/x/common", "new/Common"},
        {"/x/common/missing", std::nullopt},
        {"/x/elsewhere/sub", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString expected = c.moved ? At(QString::fromUtf8(*c.moved)) : tryPath;
        EXPECT_EQ(TZorvFileUtils::MovedPath(tryPath, QString::fromUtf8(c.oldPath)), expected) << c.oldPath;
    }
    // A trailing delimiter on the try path is not doubled.
    EXPECT_EQ(TZorvFileUtils::MovedPath(tryPath + u'/', QStringLiteral("/x/common/sub/")),
              At(QStringLiteral("new/Common/sub/")));
}

// ---- File names ----

TEST_F(ZorvFileUtilsTest, UniqueTempFilenameCreatesTheFirstFreeNameWithoutFollowingLinks)
{
    const QString base = At(QStringLiteral("tmpfile"));
    // Names count up from "_T0" between the base and the extension. The file is created, so the
    // next call moves on to "_T1".
    EXPECT_EQ(TZorvFileUtils::UniqueTempFilename(base, QStringLiteral(".dat")), base + QStringLiteral("_T0.dat"));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("_T0.dat")).isFile());
    EXPECT_EQ(TZorvFileUtils::UniqueTempFilename(base, QStringLiteral(".dat")), base + QStringLiteral("_T1.dat"));

    touch(At(QStringLiteral("victim")), "keep");
    QFile::link(At(QStringLiteral("victim")), base + QStringLiteral("_T2.dat"));
    QFile::link(At(QStringLiteral("nowhere")), base + QStringLiteral("_T3.dat"));
    // A link to an existing file and a dangling link both count as taken, and neither target is
    // written or created.
    EXPECT_EQ(TZorvFileUtils::UniqueTempFilename(base, QStringLiteral(".dat")), base + QStringLiteral("_T4.dat"));
    EXPECT_EQ(fileBytes(At(QStringLiteral("victim"))), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(At(QStringLiteral("nowhere"))));

    // A base in a folder that does not exist raises EFOpenError.
    EXPECT_THROW(TZorvFileUtils::UniqueTempFilename(At(QStringLiteral("no-such-folder/t")), QString()), EFOpenError);
}

TEST_F(ZorvFileUtilsTest, MakeValidFilenameReplacesForbiddenCharactersAndRefusesDotOnlyNames)
{
    struct Case {
        const char* fn;
        const char* ext;
        const char* valid;
    } cases[] = {
        {" \ta\x01" "b\n", ".txt", "ab"},
        {"what?*", "", "what?*"},
        {"x\"y|z\\w/v", "", "x_y_z_w_v"},
        {".", "", "_"},
        {"..", "", "__"},
        {" .. ", "", "__"},
        {"..", ".txt", ".."},
        {"", ".", "_"},
        {"", "", ""},
        {"a.b", "", "a.b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TZorvFileUtils::MakeValidFilename(At(QString()), QString::fromUtf8(c.fn), QString::fromUtf8(c.ext), false),
                  QString::fromUtf8(c.valid))
            << c.fn;
    }
    // The folder and the name together are cut to 256 characters, which leaves 4 for ".txt" within
    // 260.
    EXPECT_EQ(TZorvFileUtils::MakeValidFilename(At(QString()), QString(300, u'n'), QStringLiteral(".txt"), false).size(),
              256 - At(QString()).size());
}

TEST_F(ZorvFileUtilsTest, MakeValidFilenameKeepsTheWholeNameWithin260CharactersAndCountsUpWhenAsked)
{
    // Builds a folder path of exactly 250 characters from parts of at most 100 characters, leaving
    // 6 of the 260 characters for the name once ".txt" is counted.
    QString dir = Root() + u'/';
    while (dir.size() < 249)
        dir += QString(std::min<qsizetype>(100, 249 - dir.size()), u'd') + u'/';
    ASSERT_EQ(dir.size(), 250);
    ASSERT_TRUE(QDir().mkpath(dir));
    // "<", ">" and ":" become underscores, and the six-character result just fits. Counting up
    // changes nothing while no file has the name.
    EXPECT_EQ(TZorvFileUtils::MakeValidFilename(dir, QStringLiteral("a<b>:c"), QStringLiteral(".txt"), false),
              QStringLiteral("a_b__c"));
    EXPECT_EQ(TZorvFileUtils::MakeValidFilename(dir, QStringLiteral("a<b>:c"), QStringLiteral(".txt"), true),
              QStringLiteral("a_b__c"));
    touch(dir + QStringLiteral("a_b__c.txt"));
    // With "a_b__c.txt" taken, the number replaces the last character instead of lengthening the
    // name.
    EXPECT_EQ(TZorvFileUtils::MakeValidFilename(dir, QStringLiteral("a<b>:c"), QStringLiteral(".txt"), true),
              QStringLiteral("a_b__1"));
    // A folder with the next name counts as taken too.
    QDir().mkpath(dir + QStringLiteral("a_b__1.txt"));
    EXPECT_EQ(TZorvFileUtils::MakeValidFilename(dir, QStringLiteral("a<b>:c"), QStringLiteral(".txt"), true),
              QStringLiteral("a_b__2"));
}

// ---- Lost and found ----

TEST_F(ZorvFileUtilsTest, LostAndFoundLinesAreSavedAsUtf8WithCrLfAndReplacedByFolderWithoutRegardToCase)
{
    // With no file yet, the list is empty.
    EXPECT_EQ(TZorvFileUtils::GetLostAndFoundFilePaths(), QStringList());
    TZorvFileUtils::SaveLostAndFoundFilePath(QStringLiteral("/data/kb/db.dbf"), QStringLiteral(u"/moved/grüße/db.dbf"));
    TZorvFileUtils::SaveLostAndFoundFilePath(QStringLiteral("/other/x.dbf"), QStringLiteral("/found/x.dbf"));
    TZorvFileUtils::SaveLostAndFoundFilePath(QStringLiteral("/DATA/KB/y.dbf"), QStringLiteral("/again/y.dbf"));
    // Each line maps an old folder to a new one. The third call replaces the first line in place,
    // since it is the same folder ignoring case, and the line takes the newer casing.
    EXPECT_EQ(fileBytes(LocalAppData() + QStringLiteral("LostAndFoundPaths.txt")),
              QByteArray("/DATA/KB/=/again/\r\n/other/=/found/\r\n"));
    TZorvFileUtils::SaveLostAndFoundFilePath(QStringLiteral("/lost/a.dbf"), QStringLiteral(u"/grüße/a.dbf"));
    EXPECT_EQ(fileBytes(LocalAppData() + QStringLiteral("LostAndFoundPaths.txt")),
              QByteArray("/DATA/KB/=/again/\r\n/other/=/found/\r\n/lost/=/gr\xC3\xBC\xC3\x9F" "e/\r\n"));
    // Lines come back without their CRLF.
    EXPECT_EQ(TZorvFileUtils::GetLostAndFoundFilePaths(),
              QStringList({QStringLiteral("/DATA/KB/=/again/"), QStringLiteral("/other/=/found/"),
                           QStringLiteral(u"/lost/=/grüße/")}));
}

TEST_F(ZorvFileUtilsTest, AFailureToSaveTheLostAndFoundFileIsRaised)
{
    // A file standing where the application's data folder must go keeps the lost-and-found file
    // from being created.
    touch(UserFolder("XDG_DATA_HOME") + QStringLiteral("/Tessavane"));
    EXPECT_THROW(TZorvFileUtils::SaveLostAndFoundFilePath(QStringLiteral("/a/b"), QStringLiteral("/c/d")), EFOpenError);
}

// ---- Resolving moved files ----

TEST_F(ZorvFileUtilsTest, ResolveFilenameFindsALostFolderThroughTheLostAndFoundFile)
{
    // The file maps Data/ to Moved/ under the root.
    touch(LocalAppData() + QStringLiteral("LostAndFoundPaths.txt"),
          (At(QStringLiteral("Data/")) + u'=' + At(QStringLiteral("Moved/")) + QStringLiteral("\r\n")).toUtf8());
    touch(At(QStringLiteral("Moved/kb/db.dbf")));
    touch(At(QStringLiteral("Moved/db.dbf")));
    struct Case {
        const char* fn;
        std::optional<const char*> found;
    } cases[] = {
        {"Data/kb/db.dbf", "Moved/kb/db.dbf"},  // by the prefix rule
        {"Data/db.dbf", "Moved/db.dbf"},        // by the folder entry
        {"DATA/db.dbf", "Moved/db.dbf"},        // the folder entry is matched without regard to case
        {"DATA/kb/db.dbf", std::nullopt},       // the prefix rule is not
        {"Data/kb/none.dbf", std::nullopt},
    };
    for (const Case& c : cases) {
        QString fn = At(QString::fromUtf8(c.fn));
        const QString asked = fn;
        // Returns whether a file was found, and rewrites fn only then.
        EXPECT_EQ(TZorvFileUtils::ResolveFilename(fn, QString()), c.found.has_value()) << c.fn;
        EXPECT_EQ(fn, c.found ? At(QString::fromUtf8(*c.found)) : asked) << c.fn;
    }
}

TEST_F(ZorvFileUtilsTest, ResolveFilenameTriesTheFileThenTheCurrentFolderThenTheSearchFolder)
{
    touch(At(QStringLiteral("given/a.dbf")));
    touch(At(QStringLiteral("cwd/b.dbf")));
    touch(At(QStringLiteral("cwd/rel/c.dbf")));
    touch(At(QStringLiteral("search/d.dbf")));
    touch(At(QStringLiteral("search/srel/e.dbf")));
    TZorvFileUtils::gFilePath = At(QStringLiteral("search"));
    // A file that exists is kept. Otherwise its name and the relative path are tried under the
    // current folder and under gFilePath. When none of them exists, the call fails and fn is
    // unchanged.
    struct Case {
        const char* fn;
        const char* rel;
        std::optional<const char*> found;
    } cases[] = {
        {"given/a.dbf", "", "given/a.dbf"}, {"old/b.dbf", "", "cwd/b.dbf"},   {"old/c.dbf", "rel/c.dbf", "cwd/rel/c.dbf"},
        {"old/d.dbf", "", "search/d.dbf"},  {"old/e.dbf", "srel/e.dbf", "search/srel/e.dbf"},
        {"old/f.dbf", "rel/f.dbf", std::nullopt},
    };
    for (const Case& c : cases) {
        QString fn = At(QString::fromUtf8(c.fn));
        const QString asked = fn;
        EXPECT_EQ(TZorvFileUtils::ResolveFilename(fn, QString::fromUtf8(c.rel)), c.found.has_value()) << c.fn;
        EXPECT_EQ(fn, c.found ? At(QString::fromUtf8(*c.found)) : asked) << c.fn;
    }
    // The program's own name, in a folder that is gone, resolves to the program's folder.
    QString exe = QStringLiteral("/gone/") + TZorvPath::AppExeName();
    EXPECT_TRUE(TZorvFileUtils::ResolveFilename(exe, QString()));
    EXPECT_EQ(exe, TZorvPath::GetAppFolder() + u'/' + TZorvPath::AppExeName());
}

TEST_F(ZorvFileUtilsTest, ARegisteredMovedFileIsTheOnlyFurtherCandidate)
{
    touch(At(QStringLiteral("cwd/db.dbf")));
    touch(At(QStringLiteral("search/db.dbf")));
    touch(At(QStringLiteral("registered/db.dbf")));
    TZorvFileUtils::gFilePath = At(QStringLiteral("search"));
    // Once a moved file is registered under this name, it is tried instead of the current and
    // search folders. A registered target that is gone makes the call fail, even though both of
    // those folders hold db.dbf.
    TZorvFileUtils::RegisterMovedFile(QStringLiteral("db.dbf"), At(QStringLiteral("registered/db.dbf")));
    QString fn = At(QStringLiteral("old/db.dbf"));
    EXPECT_TRUE(TZorvFileUtils::ResolveFilename(fn, QString()));
    EXPECT_EQ(fn, At(QStringLiteral("registered/db.dbf")));

    TZorvFileUtils::RegisterMovedFile(QStringLiteral("db.dbf"), At(QStringLiteral("gone/db.dbf")));
    fn = At(QStringLiteral("old/db.dbf"));
    EXPECT_FALSE(TZorvFileUtils::ResolveFilename(fn, QString()));
    EXPECT_EQ(fn, At(QStringLiteral("old/db.dbf")));
}

TEST_F(ZorvFileUtilsTest, FindRealFilePathAndFindRealDirLookBesideTheSiblingAndTheProgram)
{
    touch(At(QStringLiteral("kb/model.kb")));
    touch(At(QStringLiteral("kb/data/t.dbf")));
    touch(At(QStringLiteral("kb/u.dbf")));
    const QString sibling = At(QStringLiteral("kb/model.kb"));
    // A relative name is looked for beside the sibling file, and a full path only by its name. The
    // program's own name falls back to the program's folder.
    struct Case {
        const char* fn;
        std::optional<const char*> found;
    } cases[] = {
        {"data/t.dbf", "kb/data/t.dbf"},  // relative: beside the sibling
        {"/elsewhere/u.dbf", "kb/u.dbf"}, // full: its name beside the sibling
        {"/elsewhere/t.dbf", std::nullopt},
    };
    for (const Case& c : cases) {
        QString fn = QString::fromUtf8(c.fn);
        EXPECT_EQ(TZorvFileUtils::FindRealFilePath(fn, sibling), c.found.has_value()) << c.fn;
        EXPECT_EQ(fn, c.found ? At(QString::fromUtf8(*c.found)) : QString::fromUtf8(c.fn)) << c.fn;
    }
    QString program = QStringLiteral("/elsewhere/") + TZorvPath::AppExeName();
    EXPECT_TRUE(TZorvFileUtils::FindRealFilePath(program, At(QStringLiteral("no-sibling"))));
    EXPECT_EQ(program, TZorvPath::GetAppFolder() + u'/' + TZorvPath::AppExeName());

    // A relative folder is found beside the sibling. A folder that is gone gives the sibling's own
    // folder with a trailing slash, or the program's folder when there is no sibling. A missing
    // relative folder fails and leaves dir unchanged.
    QString dir = QStringLiteral("data");
    EXPECT_TRUE(TZorvFileUtils::FindRealDir(dir, sibling));
    EXPECT_EQ(dir, At(QStringLiteral("kb/data")));
    dir = QStringLiteral("/gone/folder");
    EXPECT_TRUE(TZorvFileUtils::FindRealDir(dir, sibling));
    EXPECT_EQ(dir, At(QStringLiteral("kb/")));
    dir = QStringLiteral("/gone/folder");
    EXPECT_TRUE(TZorvFileUtils::FindRealDir(dir, At(QStringLiteral("no-sibling"))));
    EXPECT_EQ(dir, TZorvPath::GetAppFolder());
    dir = QStringLiteral("no-such-sub");
    EXPECT_FALSE(TZorvFileUtils::FindRealDir(dir, sibling));
    EXPECT_EQ(dir, QStringLiteral("no-such-sub"));
}

// ---- Asking the user ----

TEST_F(ZorvFileUtilsTest, AskForMissingFileGoesThroughTheHostsDialogAndCanRememberTheFolder)
{
    QString newFn = QStringLiteral("unchanged");
    // With no asker installed, the call fails and leaves newFn alone.
    EXPECT_FALSE(TZorvFileUtils::AskForMissingFile(QStringLiteral("/lost/db.dbf"), newFn, true));
    EXPECT_EQ(newFn, QStringLiteral("unchanged"));

    QStringList asked;
    std::optional<QString> answer;
    TZorvFileUtils::SetMissingFileAsker(
        [&](const QString& aTitle, const QString& aFolder, const QString& aFileName, QString& aPicked) {
            asked = {aTitle, aFolder, aFileName};
            if (answer)
                aPicked = *answer;
            return answer.has_value();
        });
    // Declining leaves newFn unchanged.
    EXPECT_FALSE(TZorvFileUtils::AskForMissingFile(QStringLiteral("/lost/db.dbf"), newFn, true));
    EXPECT_EQ(asked, QStringList({QStringLiteral("Locate the missing file:"), QStringLiteral("/lost/"), QStringLiteral("db.dbf")}));
    EXPECT_EQ(newFn, QStringLiteral("unchanged"));

    answer = QStringLiteral("/found/here/db.dbf");
    // Accepted with the last argument false, newFn is set but nothing is saved to lost and found;
    // with true, the pair of folders is saved.
    EXPECT_TRUE(TZorvFileUtils::AskForMissingFile(QStringLiteral("/lost/db.dbf"), newFn, false));
    EXPECT_EQ(newFn, QStringLiteral("/found/here/db.dbf"));
    EXPECT_EQ(TZorvFileUtils::GetLostAndFoundFilePaths(), QStringList());
    EXPECT_TRUE(TZorvFileUtils::AskForMissingFile(QStringLiteral("/lost/db.dbf"), newFn, true));
    EXPECT_EQ(TZorvFileUtils::GetLostAndFoundFilePaths(), QStringList({QStringLiteral("/lost/=/found/here/")}));
}

}  // namespace
