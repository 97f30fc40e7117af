#pragma once
// What the hostile content's window tests share: SQL that changes the demo
// content (its settings, documents and web files) and the way to a web
// document through the library tab.

#include "tests/window/WindowTest.h"

#include <QString>

class QTreeWidgetItem;

// A text as an SQL literal.
QString SqlText(const QString& aText);
// The text's UTF-8 bytes as a blob literal: a cast would take the database's
// own encoding.
QString SqlBlob(const QString& aText);
// SQL that puts a web file into the content.
QString WebFileSql(const QString& anId, const QString& aText);
// SQL that sets an app setting of the content.
QString AppSettingSql(const QString& anId, const QString& aValue);
// SQL that adds an HTML document whose text names the web file aPageId.
QString WebDocumentSql(const QString& aDocumentId, const QString& aPageId);

class THostileWindowTest : public TMainWindowTest {
protected:
    // The library tab shown, with the document's item in view.
    QTreeWidgetItem* LibraryItem(const QString& anId);
    void ClickLibraryItem(QTreeWidgetItem* anItem);
};
