/*
 * Each object gets its own folder: QTemporaryDir replaces the six Xs with random characters.
 */
#include "tests/support/TempDir.h"

#include <QDir>

TTempDir::TTempDir() : fDir(QDir::tempPath() + QStringLiteral("/quenlar-test-XXXXXX")) {}
