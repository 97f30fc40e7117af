#pragma once
// The content's translations of the program's own texts (captions, menus,
// messages), one per row of the table dklangs, column dklang. Each is ini
// text in UTF-8 (a byte-order mark is allowed):
//
//   [language]
//   culture=de-DE        the culture name; the language code is the text
//                        before its first "-" (here "de")
//   id=1031              the decimal language id; it is the language code
//                        when there is no culture name
//   [texts]
//   key=text             one line per program text, the text as written
//
// A translation that cannot be read raises EKvLanguagePackError; nothing of
// it is registered.

#include "foundation/ZorvExceptions.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

class EKvLanguagePackError : public Exception {
public:
    using Exception::Exception;
};

// An installed language as the main window needs it.
struct TKvInstalledLanguage {
    qint32 LangId = 0;
    QString CultureName;

    // Written right to left, by the culture's script.
    bool IsRightToLeft() const;
};

struct TKvTranslation {
    QString LangCode;
    TKvInstalledLanguage Language;
    QHash<QString, QString> Texts;

    static TKvTranslation FromStream(const QByteArray& aBytes);
};
