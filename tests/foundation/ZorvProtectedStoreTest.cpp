/*
 * Checks TZorvProtectedStore. Protect seals a text with a key kept in a per-user key file,
 * Unprotect opens it again, and IsProtected recognises a sealed text. The tests cover fresh
 * nonces, survival in an ini file, the key file's permissions, and plain values passed through.
 * Seals made under other user folders and damaged input must open to an empty text, and a key file
 * that others can read must be refused. Each test sets up its own user folders with
 * TTempUserFolders, and with them its own key.
 */
#include "foundation/ZorvProtectedStore.h"

#include "foundation/ZorvIniFiles.h"
#include "tests/foundation/TempUserFolders.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(TZorvProtectedStore, SealsWithAPerUserKeyAndOpensAgain)
{
    TTempUserFolders folders;
    const QString stored = TZorvProtectedStore::Protect(u"pässword;1"_qs);
    EXPECT_TRUE(TZorvProtectedStore::IsProtected(stored));
    EXPECT_FALSE(stored.contains("ssword"));
    EXPECT_NE(TZorvProtectedStore::Protect(u"pässword;1"_qs), stored) << "each seal takes a fresh nonce";
    EXPECT_EQ(TZorvProtectedStore::Unprotect(stored), u"pässword;1"_qs);
    // An empty text stays empty instead of being sealed.
    EXPECT_EQ(TZorvProtectedStore::Protect(""), "");

    // Every length of secret survives an ini file, whose reader drops a line
    // that ends in "=".
    TZorvMemIniFile ini;
    // Each secret is also its own key name in the secrets section. The sealed values are read back
    // from a reparsed copy of the ini text.
    for (const QString& secret : {u"a"_qs, u"ab"_qs, u"abc"_qs})
        ini.WriteString("secrets", secret, TZorvProtectedStore::Protect(secret));
    TZorvMemIniFile reread;
    reread.SetAsString(ini.AsString());
    for (const QString& secret : {u"a"_qs, u"ab"_qs, u"abc"_qs})
        EXPECT_EQ(TZorvProtectedStore::Unprotect(reread.ReadString("secrets", secret, "missing")), secret);

    struct stat info {};
    // The key file must have mode 0600: read and write for the owner only.
    ASSERT_EQ(::stat(QFile::encodeName(TZorvProtectedStore::KeyFilename()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(TZorvProtectedStore, PlainLegacyValuesReadAsTheyAreAndForeignSealsGiveNothing)
{
    QString sealedElsewhere;
    {
        // The inner block seals under folders that end with the block, so the outer folders hold a
        // different key.
        TTempUserFolders other;
        sealedElsewhere = TZorvProtectedStore::Protect("secret");
    }
    TTempUserFolders folders;
    // A value without the zps1: prefix comes back unchanged. A prefixed value that does not decode
    // or open gives an empty text.
    EXPECT_EQ(TZorvProtectedStore::Unprotect("plain old"), "plain old");
    EXPECT_EQ(TZorvProtectedStore::Unprotect(sealedElsewhere), "");
    EXPECT_EQ(TZorvProtectedStore::Unprotect("zps1:not base64!"), "");
    EXPECT_EQ(TZorvProtectedStore::Unprotect("zps1:AAAA"), "");
}

TEST(TZorvProtectedStore, RefusesAKeyFileOthersCanRead)
{
    TTempUserFolders folders;
    // The first Protect leaves a key file behind; widening its mode to 0640 must make the next
    // Protect throw EProtectedStoreError.
    TZorvProtectedStore::Protect("x");
    ::chmod(QFile::encodeName(TZorvProtectedStore::KeyFilename()).constData(), 0640);
    EXPECT_THROW(TZorvProtectedStore::Protect("y"), EProtectedStoreError);
}

}  // namespace
