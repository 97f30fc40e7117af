#pragma once
// Ini text: sections of key=value lines held in memory, optionally bound to a
// file.
//
// TZorvMemIniFile owns its sections (TZorvMemIniFileSection), kept sorted by
// name in the user locale's order. Normal reading keeps only key=value lines,
// trimmed; hungry reading keeps every line of a section as it came, for free
// text such as pages and scripts. Saving writes the whole text to a temporary
// file beside the bound file and renames it into place; nothing is saved when
// an ini is freed. TZorvDualIniFile reads an override text over a default text
// and owns both.
//
// The text form has no quoting: values and section names are written as they
// are, unless one could not be read back so (a line break would end its line
// and let the rest open sections and keys; a value's trailing blank would be
// trimmed, a trailing "=" would drop its line). Such a text is written as ESC
// (U+001B, a control character no one types) followed by the text with "\"
// as "\\", CR as "\r", LF as "\n" and a trailing blank, control character
// or "=" as "\u" and four hexadecimal digits; so is a text that begins with
// ESC, and the empty section name, whose header "[]" normal reading skips as
// too short. Reading undoes exactly that: every other text, and so every file
// written before, reads as it always did. Keys are never encoded; a key the
// text cannot hold is refused.

#include "foundation/ZorvTime.h"

#include <QCollator>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

class TZorvMemIniFile;

// The encoding, with its byte-order mark, in which a bound file is saved.
enum class TZorvIniEncoding { Utf16LE, Utf8 };

class TZorvMemIniFileSection {
public:
    TZorvMemIniFileSection(const TZorvMemIniFileSection&) = delete;
    TZorvMemIniFileSection& operator=(const TZorvMemIniFileSection&) = delete;

    // The lines in stored order.
    const QStringList& Lines() const { return fLines; }

    QString ReadString(const QString& aKey, const QString& aDefault) const;
    qint32 ReadInteger(const QString& aKey, qint32 aDefault) const;
    // Numbers only: a number not 0 is true; words, "yes" among them, give the default.
    bool ReadBool(const QString& aKey, bool aDefault) const;
    double ReadFloat(const QString& aKey, double aDefault) const;
    TDateTime ReadDateTime(const QString& aKey, TDateTime aDefault) const;

    // An empty value deletes the key. Saves the ini under its AutoSave.
    // Raises EConvertError for a key the text cannot hold (IsPlainKey).
    void WriteString(const QString& aKey, const QString& aValue);
    void WriteInteger(const QString& aKey, qint32 aValue);
    void WriteBool(const QString& aKey, bool aValue);
    void WriteFloat(const QString& aKey, double aValue);
    void WriteDateTime(const QString& aKey, TDateTime aValue);

private:
    friend class TZorvMemIniFile;
    explicit TZorvMemIniFileSection(TZorvMemIniFile& aIni) : fIni(aIni) {}

    qsizetype IndexOfKeyForRead(const QString& aKey) const;
    qsizetype IndexOfKeyForWrite(const QString& aKey) const;
    void SetKey(const QString& aKey, const QString& aValue);
    void DeleteKey(const QString& aKey);

    TZorvMemIniFile& fIni;
    QStringList fLines;
};

class TZorvMemIniFile {
public:
    explicit TZorvMemIniFile(const QString& aFilename = QString(),
                             TZorvIniEncoding aEncoding = TZorvIniEncoding::Utf16LE);
    ~TZorvMemIniFile();
    TZorvMemIniFile(const TZorvMemIniFile&) = delete;
    TZorvMemIniFile& operator=(const TZorvMemIniFile&) = delete;

    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool aCaseSensitive);
    const QString& Filename() const { return fFilename; }
    // Loads the file when it exists; raises EFOpenError when it cannot be read.
    void SetFilename(const QString& aFilename);
    bool AutoSave() const { return fAutoSave; }
    // Switching it on saves at once.
    void SetAutoSave(bool aAutoSave);
    bool HungryRead() const { return fHungryRead; }
    void SetHungryRead(bool aHungryRead) { fHungryRead = aHungryRead; }
    // Every line followed by CR LF.
    QString AsString() const;
    void SetAsString(const QString& aText);

    // Replaces the bound file atomically; EFOpenError or EWriteError on failure.
    void UpdateFile() const;
    void GetStrings(QStringList& aLines) const;
    void SetStrings(const QStringList& aLines);

    TZorvMemIniFileSection* AddSection(const QString& aName);
    void ReadSections(QStringList& aNames) const;
    void ReadSection(const QString& aName, QStringList& aKeys) const;
    void ReadSectionValues(const QString& aName, QStringList& aLines) const;

    QString ReadString(const QString& aSection, const QString& aKey, const QString& aDefault) const;
    qint32 ReadInteger(const QString& aSection, const QString& aKey, qint32 aDefault) const;
    // true/yes/false/no or a number; raises EConvertError for any other word.
    bool ReadBool(const QString& aSection, const QString& aKey, bool aDefault) const;
    double ReadFloat(const QString& aSection, const QString& aKey, double aDefault) const;
    TDateTime ReadDateTime(const QString& aSection, const QString& aKey, TDateTime aDefault) const;

    // An empty value deletes the key; then saves under AutoSave.
    void WriteString(const QString& aSection, const QString& aKey, const QString& aValue);
    void WriteInteger(const QString& aSection, const QString& aKey, qint32 aValue);
    void WriteBool(const QString& aSection, const QString& aKey, bool aValue);
    void WriteFloat(const QString& aSection, const QString& aKey, double aValue);
    void WriteDateTime(const QString& aSection, const QString& aKey, TDateTime aValue);
    // Never saves, even under AutoSave.
    void DeleteKey(const QString& aSection, const QString& aKey);

    // A value, or a section name, as the text form holds it, and back.
    static QString EncodedValue(const QString& aValue);
    static QString EncodedSectionName(const QString& aName);
    static QString Decoded(const QString& aText);
    // A key the text form holds: not empty, no "=" or line break in it, and
    // no blank, control character or "[" first. Writing any other key
    // raises EConvertError.
    static bool IsPlainKey(const QString& aKey);

private:
    friend class TZorvMemIniFileSection;
    struct TNamedSection {
        QString name;
        std::unique_ptr<TZorvMemIniFileSection> section;
    };

    // The section list's and the key writer's comparison: the user locale's
    // order, case-insensitive unless CaseSensitive is set.
    int CompareLocaleAware(const QString& a, const QString& b) const;
    std::vector<TNamedSection>::const_iterator LowerBound(const QString& aName) const;
    // Sorts sections given in text order, merging those of the same name.
    void SetSectionsMerged(std::vector<TNamedSection> aHeaded);
    const TZorvMemIniFileSection* FindSection(const QString& aName) const;
    TZorvMemIniFileSection* FindSection(const QString& aName);
    void SavedByAutoSave() const;

    bool fCaseSensitive = false;
    QString fFilename;
    std::vector<TNamedSection> fSections;
    TZorvIniEncoding fEncoding;
    bool fAutoSave = false;
    bool fHungryRead = false;
    // The user locale's case-sensitive order, for CaseSensitive lists.
    QCollator fCaseSensitiveCollator;
};

class TZorvDualIniFile {
public:
    // Loads each named file that exists. A named file is never rewritten merely
    // by opening it: it is saved after each write to it, as under AutoSave.
    explicit TZorvDualIniFile(const QString& aDefaultFn = QString(), const QString& aOverrideFn = QString());
    TZorvDualIniFile(const TZorvDualIniFile&) = delete;
    TZorvDualIniFile& operator=(const TZorvDualIniFile&) = delete;

    TZorvMemIniFile& DefaultIniFile() { return *fDefaultIniFile; }
    TZorvMemIniFile& OverrideIniFile() { return *fOverrideIniFile; }
    void SetHungryRead(bool aHungryRead);

    void ReadSection(const QString& aName, QStringList& aKeys) const;
    void ReadSectionValues(const QString& aName, QStringList& aLines, bool aMerged) const;

    QString ReadString(const QString& aSection, const QString& aIdent, const QString& aDefault) const;
    qint32 ReadInteger(const QString& aSection, const QString& aIdent, qint32 aDefault) const;
    bool ReadBool(const QString& aSection, const QString& aIdent, bool aDefault) const;
    TDateTime ReadDateTime(const QString& aSection, const QString& aIdent, TDateTime aDefault) const;
    double ReadFloat(const QString& aSection, const QString& aIdent, double aDefault) const;

    // A value equal to aDefault deletes the key from the target instead.
    void WriteString(const QString& aSection, const QString& aIdent, const QString& aValue, const QString& aDefault);
    void WriteInteger(const QString& aSection, const QString& aIdent, qint32 aValue, qint32 aDefault);
    void WriteBool(const QString& aSection, const QString& aIdent, bool aValue, bool aDefault);
    void WriteDateTime(const QString& aSection, const QString& aIdent, TDateTime aValue, TDateTime aDefault);
    void WriteFloat(const QString& aSection, const QString& aIdent, double aValue, double aDefault);

private:
    // The ini that writes go to: the default one when both share one file.
    TZorvMemIniFile& Target();
    // Stores aValue with aWrite and saves a target bound to a file, or, when
    // aSame, deletes the key without saving, as DeleteKey does.
    template <typename TWrite>
    void WriteOrDelete(const QString& aSection, const QString& aIdent, bool aSame, TWrite aWrite);

    bool fSameFileForBoth;
    std::unique_ptr<TZorvMemIniFile> fDefaultIniFile;
    std::unique_ptr<TZorvMemIniFile> fOverrideIniFile;
};
