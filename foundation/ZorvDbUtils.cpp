/*
 * Turns any text into a field name fit for a database kind, sorts field types into classes, maps
 * file names to kinds, and posts rows of "name=value" lines into a table. A name passes through
 * filterByKind, which replaces or escapes what the kind disallows, then tidied, which trims and
 * shortens it, then ConvertToFieldname, which adds a numbered suffix against names already taken.
 * PostRecordsToTable opens the table, converts each value by its field's type through postedValue,
 * picks a row to replace through rowToReplace, gathers parse and storing failures as message
 * lines, and closes the table again only if it was closed before.
 */
#include "foundation/ZorvDbUtils.h"

#include "foundation/ZorvFieldText.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QLocale>
#include <utility>

namespace {

QString specialChars()
{
    // Code points as ranges, in stored order; the run past U+FFFF goes in as
    // surrogate pairs, and the last entry is kept as it always was.
    static const std::pair<char32_t, char32_t> ranges[] = {
        {0x001A, 0x0029}, {0x002B, 0x002C}, {0x002F, 0x002F}, {0x003B, 0x0040}, {0x005B, 0x005E},
        {0x0060, 0x0060}, {0x007B, 0x00BF}, {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x02C7, 0x02C7},
        {0x02D8, 0x02DD}, {0x0300, 0x0301}, {0x0303, 0x0303}, {0x0309, 0x0309}, {0x0323, 0x0323},
        {0x0384, 0x0385}, {0x0387, 0x0387}, {0x03C6, 0x03C6}, {0x03D1, 0x03D2}, {0x03D5, 0x03D6},
        {0x05B0, 0x05B9}, {0x05BB, 0x05C3}, {0x05F3, 0x05F4}, {0x060C, 0x060C}, {0x061B, 0x061B},
        {0x061F, 0x061F}, {0x0640, 0x0640}, {0x064B, 0x0652}, {0x066A, 0x066A}, {0x0E3F, 0x0E3F},
        {0x200C, 0x200F}, {0x2013, 0x2015}, {0x2017, 0x201A}, {0x201C, 0x201E}, {0x2020, 0x2022},
        {0x2026, 0x2026}, {0x2030, 0x2030}, {0x2032, 0x2033}, {0x2039, 0x203A}, {0x2044, 0x2044},
        {0x20A7, 0x20A7}, {0x20AA, 0x20AC}, {0x2116, 0x2116}, {0x2118, 0x2118}, {0x2122, 0x2122},
        {0x2126, 0x2126}, {0x2135, 0x2135}, {0x2190, 0x2195}, {0x21B5, 0x21B5}, {0x21D0, 0x21D4},
        {0x2200, 0x2200}, {0x2202, 0x2203}, {0x2205, 0x2209}, {0x220B, 0x220B}, {0x220F, 0x220F},
        {0x2211, 0x2212}, {0x2215, 0x2215}, {0x2217, 0x2217}, {0x2219, 0x221A}, {0x221D, 0x221E},
        {0x2220, 0x2220}, {0x2227, 0x222B}, {0x2234, 0x2234}, {0x223C, 0x223C}, {0x2245, 0x2245},
        {0x2248, 0x2248}, {0x2260, 0x2261}, {0x2264, 0x2265}, {0x2282, 0x2284}, {0x2286, 0x2287},
        {0x2295, 0x2295}, {0x2297, 0x2297}, {0x22A5, 0x22A5}, {0x22C5, 0x22C5}, {0x2310, 0x2310},
        {0x2320, 0x2321}, {0x2329, 0x232A}, {0x2469, 0x2469}, {0x2500, 0x2500}, {0x2502, 0x2502},
        {0x250C, 0x250C}, {0x2510, 0x2510}, {0x2514, 0x2514}, {0x2518, 0x2518}, {0x251C, 0x251C},
        {0x2524, 0x2524}, {0x252C, 0x252C}, {0x2534, 0x2534}, {0x253C, 0x253C}, {0x2550, 0x256C},
        {0x2580, 0x2580}, {0x2584, 0x2584}, {0x2588, 0x2588}, {0x258C, 0x258C}, {0x2590, 0x2593},
        {0x25A0, 0x25A0}, {0x25B2, 0x25B2}, {0x25BC, 0x25BC}, {0x25C6, 0x25C6}, {0x25CA, 0x25CA},
        {0x25CF, 0x25CF}, {0x25D7, 0x25D7}, {0x2605, 0x2605}, {0x260E, 0x260E}, {0x261B, 0x261B},
        {0x261E, 0x261E}, {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2701, 0x2704},
        {0x2706, 0x2709}, {0x270C, 0x2727}, {0x2729, 0x274B}, {0x274D, 0x274D}, {0x274F, 0x2752},
        {0x2756, 0x2756}, {0x2758, 0x275E}, {0x2761, 0x2767}, {0x277F, 0x277F}, {0x2789, 0x2789},
        {0x2793, 0x2794}, {0x2798, 0x27AF}, {0x27B1, 0x27BE}, {0x3000, 0x3003}, {0x3008, 0x3012},
        {0x3014, 0x301B}, {0x3036, 0x3036}, {0xF6D9, 0xF6DB}, {0xF8D7, 0xF8FE}, {0xFE7C, 0xFE7D},
        {0xFF01, 0xFF09}, {0xFF09, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF3E}, {0xFF40, 0xFF40},
        {0xFF5B, 0xFF65}, {0xFFE0, 0xFFE6}, {0xFFE8, 0xFFEE}, {0x1D6FC, 0x1D71B}, {0xC2A0, 0xC2A0},
    };
    QString chars;
    // Each range is inclusive at both ends, so a range such as {0x002F, 0x002F} adds one
    // character; the result is one flat string searched with contains.
    for (const auto& [first, last] : ranges) {
        for (char32_t c = first; c <= last; ++c)
            chars += QString::fromUcs4(&c, 1);
    }
    return chars;
}

bool isIn(QChar c, QStringView aSet)
{
    // Tests a single UTF-16 unit against the set; used with the short per-kind lists below.
    return aSet.contains(c);
}

// Works on its own copy of s, replacing in place, so the result keeps the input's length; a
// character above U+FFFF is tested as two separate halves, each becoming '_' when the test accepts
// it.
QString replaceEach(QString s, const std::function<bool(QChar)>& aReplaced)
{
    for (QChar& c : s) {
        if (aReplaced(c))
            c = u'_';
    }
    return s;
}

QString filterDokuWiki(const QString& aName)
{
    // Applied in this order, so a longer operator goes before the shorter one inside it: "<="
    // before "<", "==" and "!=" before "=", "++" before "+"; "<>" and "!=" both give "_ne_". The
    // space goes first, so "a <= b" becomes "a_<=_b", then "a__le__b", which tidied later
    // collapses to "a_le_b".
    static const std::pair<const char16_t*, const char16_t*> replacements[] = {
        {u" ", u"_"},     {u"++", u"_inc_"}, {u"+", u"_plus_"}, {u"<>", u"_ne_"},   {u"<=", u"_le_"},
        {u"<", u"_lt_"},  {u">=", u"_ge_"},  {u">", u"_gt_"},   {u"==", u"_eq_"},   {u"!=", u"_ne_"},
        {u"=", u"_eq_"},  {u"%", u"_pct_"},  {u"#", u"_cnt_"},  {u"$", u"_dollar_"}, {u"&", u"_and_"},
        {u"*", u"_x_"},
    };
    // Lower-cases by the default locale's rules before any replacing, so the result is lower case.
    QString s = QLocale().toLower(aName);
    for (const auto& [from, to] : replacements)
        s.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    // Last, every control character and every unit found in utf8_specialchars, the global built
    // from specialChars, becomes '_'.
    return replaceEach(s, [](QChar c) { return c.unicode() < 32 || utf8_specialchars.contains(c); });
}

QString filterXhtml(const QString& aName)
{
    QString s;
    for (const QChar c : aName) {
        // s is the output so far, so only the first character may not be a digit: "3D view"
        // becomes "_D_view", which tidied later turns into "D_view".
        const bool valid = c == u'_' || c.isLetter() || (!s.isEmpty() && c.isDigit());
        s += valid ? c : QChar(u'_');
    }
    return s;
}

// Replaces or escapes what each kind disallows and leaves length to tidied; a kind not listed,
// dbtExcel among them, passes the name through unchanged.
QString filterByKind(TDbType aKind, const QString& aName)
{
    switch (aKind) {
    case TDbType::dbtDBase:
        // Upper-cases by the default locale, then keeps only ASCII digits, A to Z and '_':
        // "e-mail" becomes "E_MAIL".
        return replaceEach(QLocale().toUpper(aName), [](QChar c) {
            return !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'_');
        });
    case TDbType::dbtParadox:
    case TDbType::dbtSql:
        return replaceEach(aName, [](QChar c) { return c.unicode() < 32 || isIn(c, u"!,-.[]`|"); });
    case TDbType::dbtAccess:
        // Access adds &, /, ? and backslash to the Paradox and SQL set.
        return replaceEach(aName, [](QChar c) { return c.unicode() < 32 || isIn(c, u"!,-.[]`|&/?\\"); });
    case TDbType::dbtXml: {
        QString s = aName;
        // Spaces go first and '&' is escaped before '<' and '>', so the '&' of "&lt;" and "&gt;"
        // is not escaped again; the entities count toward the length tidied keeps.
        s.replace(u' ', u'_');
        s.replace(u'&', QStringLiteral("&amp;"));
        s.replace(u'<', QStringLiteral("&lt;"));
        s.replace(u'>', QStringLiteral("&gt;"));
        return s;
    }
    case TDbType::dbtDokuWiki: return filterDokuWiki(aName);
    case TDbType::dbtXHTML: return filterXhtml(aName);
    default: return aName;
    }
}

// Steps that tidy a filtered name and fit it into aMaxLength.
QString tidied(QString s, int aMaxLength)
{
    // Underscores at either end go, and each run of them shrinks to one, before any length is
    // measured.
    while (s.startsWith(u'_'))
        s.remove(0, 1);
    while (s.endsWith(u'_'))
        s.chop(1);
    while (s.contains(QStringLiteral("__")))
        s.replace(s.indexOf(QStringLiteral("__")), 2, QStringLiteral("_"));
    // While too long, underscores are dropped from the front, and only what is still too long is
    // cut at the end: "first_name_x" at 10 becomes "firstname_x", then "firstnamex", with nothing
    // cut.
    while (s.size() > aMaxLength && s.contains(u'_'))
        s.remove(s.indexOf(u'_'), 1);
    return s.left(aMaxLength);
}

bool isFieldType(const TField& aField, bool (*aTest)(TFieldType))
{
    return aTest(aField.DataType());
}

}  // namespace

// Built once from the ranges in specialChars, for filterDokuWiki.
const QString utf8_specialchars = specialChars();

TFieldNameList::TFieldNameList(std::initializer_list<QString> aNames)
{
    for (const QString& name : aNames)
        Add(name);
}

// Field classes

bool TDbUtils::IsStringType(TFieldType t)
{
    using enum TFieldType;
    // Each class test is a fixed list; the string, float, integer and date-time lists share no
    // type, and ftBoolean is in none of them.
    return t == ftString || t == ftMemo || t == ftFmtMemo || t == ftFixedChar || t == ftWideString;
}

bool TDbUtils::IsFloatType(TFieldType t)
{
    using enum TFieldType;
    return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd || t == ftSingle;
}

bool TDbUtils::IsIntType(TFieldType t)
{
    using enum TFieldType;
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint;
}

bool TDbUtils::IsDateTimeType(TFieldType t)
{
    using enum TFieldType;
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset;
}

bool TDbUtils::IsUnusableType(TFieldType t)
{
    using enum TFieldType;
    // ftAutoInc and ftGuid count as unusable next to the binary and object types; every other
    // type, ftBoolean included, is usable.
    switch (t) {
    case ftUnknown: case ftBytes: case ftVarBytes: case ftAutoInc: case ftBlob: case ftGraphic: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftCursor: case ftADT: case ftArray: case ftReference: case ftDataSet:
    case ftOraBlob: case ftOraClob: case ftVariant: case ftInterface: case ftIDispatch: case ftGuid: case ftParams:
    case ftStream: case ftObject:
        return true;
    default:
        return false;
    }
}

bool TDbUtils::IsStringField(const TField& aField) { return isFieldType(aField, IsStringType); }
bool TDbUtils::IsFloatField(const TField& aField) { return isFieldType(aField, IsFloatType); }
bool TDbUtils::IsIntField(const TField& aField) { return isFieldType(aField, IsIntType); }
// ftBoolean has no class function of its own, so its field test compares the type directly.
bool TDbUtils::IsBoolField(const TField& aField) { return aField.DataType() == TFieldType::ftBoolean; }
bool TDbUtils::IsDateTimeField(const TField& aField) { return isFieldType(aField, IsDateTimeType); }
bool TDbUtils::IsUnusableField(const TField& aField) { return isFieldType(aField, IsUnusableType); }

bool TDbUtils::IsNumericField(const TField& aField)
{
    // A boolean counts as numeric here, next to the float and integer classes.
    return IsFloatField(aField) || IsIntField(aField) || IsBoolField(aField);
}

// Names

int TDbUtils::MaxFieldNameLength(TDbType dbType)
{
    // Kinds not listed, such as dbtSqlite and dbtInMemory, fall to the default of 10, the same as
    // dbtDBase and dbtExcel.
    switch (dbType) {
    case TDbType::dbtDBase: return 10;
    case TDbType::dbtParadox: return 25;
    case TDbType::dbtAccess:
    case TDbType::dbtSql: return 32;
    case TDbType::dbtXml: return 255;
    case TDbType::dbtExcel: return 10;
    case TDbType::dbtDokuWiki:
    case TDbType::dbtXHTML: return 255;
    default: return 10;
    }
}

QString TDbUtils::ConvertToFieldname(TDbType dbType, const QString& candidate, const TFieldNameList* FieldNamesSoFar,
                                     bool disallowInteger)
{
    const int maxLength = MaxFieldNameLength(dbType);
    qint32 number = 0;
    // The underscore that keeps an integer from being a name stays to the
    // end: the name is tidied and shortened in front of it.
    const bool keepUnderscore = disallowInteger && TZorvMathUtils::ZorvVal(candidate, number);
    QString core = filterByKind(dbType, candidate);
    QString name;
    // With dBase and disallowInteger, "123" passes the filter unchanged, is tidied to at most 9
    // characters, and becomes "123_"; only the other branch puts "F" in place of a name tidied to
    // nothing.
    if (keepUnderscore) {
        name = tidied(core, maxLength - 1) + u'_';
    } else {
        name = tidied(core, maxLength);
        if (name.isEmpty())
            name = QStringLiteral("F");
    }
    // Without a list of names taken, the tidied name is returned as is.
    if (!FieldNamesSoFar)
        return name;
    const QString base = name;
    // Suffixes count up from _1 until the list no longer holds the name, each put on the
    // unsuffixed base cut short to make room: with dBase, a taken "ABCDEFGHIJ" gives "ABCDEFGH_1",
    // then "ABCDEFGH_2".
    for (int n = 1; FieldNamesSoFar->Contains(name); ++n) {
        const QString suffix = u'_' + QString::number(n);
        name = base.left(maxLength - suffix.size()) + suffix;
    }
    return name;
}

TDbType TDbUtils::GetDbType(const QString& fn)
{
    // The extension runs from the last dot on, dot included, so "a.tar.dbf" gives ".dbf"; a name
    // with no dot gives an empty extension, which matches no list.
    const qsizetype dot = fn.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : fn.mid(dot);
    const auto is = [&ext](std::initializer_list<const char16_t*> aExts) {
        return std::any_of(aExts.begin(), aExts.end(),
                           [&ext](const char16_t* e) { return TZorvTextCompare::AsciiSame(ext, QStringView(e)); });
    };
    if (is({u".mdb", u".mde"}))
        return TDbType::dbtAccess;
    if (is({u".dbf", u".shp"}))
        return TDbType::dbtDBase;
    if (is({u".xml"}))
        return TDbType::dbtXml;
    if (is({u".xls", u".xlsx", u".xlsm", u".xlsb"}))
        return TDbType::dbtExcel;
    if (is({u".fbd"}))
        return TDbType::dbtFireBird;
    if (is({u".gdb"}))
        return TDbType::dbtInterbase;
    if (is({u".db", u".sdb", u".db3", u".sq3", u".sqlite", u".sqlite3"}))
        return TDbType::dbtSqlite;
    // Checked only after every extension list, against the whole name rather than its extension.
    if (TZorvTextCompare::AsciiSame(fn, u"%memory%"))
        return TDbType::dbtInMemory;
    return TDbType::dbtUnknown;
}

bool TDbUtils::CreateAccessDatabase(const QString& fn)
{
    // Always throws, so the bool it declares is never returned.
    throw EDataSetError(QStringLiteral("Access databases cannot be created here: \"%1\"").arg(fn));
}

// Posting rows

namespace {

QString quoted(const QString& s)
{
    return u'"' + s + u'"';
}

// The value of a text for a field by the field's type, or an invalid value
// with a message line.
QVariant postedValue(const TField& aField, const QString& aText, const QString& aKey, int aRecord,
                     QStringList& aMessages)
{
    const TFieldType type = aField.DataType();
    // The record number in messages is the zero-based index PostRecordsToTable passes in.
    const QString where = QStringLiteral(" for ") + quoted(aKey) + QStringLiteral(" in record ") +
                          quoted(QString::number(aRecord)) + u'.';
    // Parsing uses the trimmed text, while messages quote the text as given and the last branch
    // returns it untrimmed.
    const QString text = TZorvStringUtils::Trim(aText);
    // Only these four types go to date parsing; ftTimeStampOffset, though IsDateTimeType accepts
    // it, matches no branch below and is returned as text.
    if (type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime ||
        type == TFieldType::ftTimeStamp) {
        TDateTime when = 0;
        if (TZorvFieldText::TextToDateTime(text, when))
            return when;
        aMessages << QStringLiteral("Could not parse ") + quoted(aText) + QStringLiteral(" as a date") + where;
    } else if (TDbUtils::IsFloatField(aField)) {
        double x = 0;
        // Floats are read with the user's format settings; dates, integers and booleans go through
        // TZorvFieldText.
        if (TZorvMathUtils::TextToFloat(text, x, TFormatSettings::User()))
            return x;
        aMessages << QStringLiteral("Could not parse ") + quoted(aText) + QStringLiteral(" as a number") + where;
    } else if (TDbUtils::IsIntField(aField)) {
        qint64 n = 0;
        if (TZorvFieldText::TextToInteger(text, n))
            return n;
        aMessages << QStringLiteral("Could not parse ") + quoted(aText) + QStringLiteral(" as a number") + where;
    } else if (TDbUtils::IsBoolField(aField)) {
        bool b = false;
        if (TZorvFieldText::TextToBoolean(text, b))
            return b;
        aMessages << QStringLiteral("Could not parse ") + quoted(aText) + QStringLiteral(" as true or false") + where;
    } else {
        return aText;
    }
    // Reached only after a failed parse, whose message is already added; the invalid value leaves
    // the field unset.
    return QVariant();
}

// A line's key and value, split at its first "=" (a string list's Names and Values).
std::pair<QString, QString> keyAndValue(const QString& aLine)
{
    // Splits at the first '=' only, so "note=a=b" gives "note" and "a=b"; a line without '=' gives
    // two empty strings.
    const qsizetype equals = aLine.indexOf(u'=');
    if (equals < 0)
        return {QString(), QString()};
    return {aLine.left(equals), aLine.mid(equals + 1)};
}

// The record number of the row whose key field holds the record's key, or 0.
int rowToReplace(TDataSet& aTable, const QStringList& aRecord, const QString& aKeyFieldName)
{
    if (aKeyFieldName.isEmpty())
        return 0;
    // The first line naming the key field with a nonempty value decides; when Locate finds no row
    // for it, 0 is returned.
    for (const QString& line : aRecord) {
        const auto [key, value] = keyAndValue(line);
        if (TZorvTextCompare::UnicodeSame(key, aKeyFieldName) && !value.isEmpty())
            return aTable.Locate(aKeyFieldName, value, true) ? aTable.RecNo() : 0;
    }
    return 0;
}

}  // namespace

int TDbUtils::PostRecordsToTable(TDataSet& table, const TZorvStringListList& recordSet, const QString& keyFieldName,
                                 QString& errorMsg)
{
    // Cleared first, so errorMsg holds only this call's messages.
    errorMsg.clear();
    const bool wasActive = table.Active();
    QStringList messages;
    int stored = 0;
    // If Open throws, stored becomes -1, the loop never runs and -1 is returned with an empty
    // errorMsg; the table is still closed when it was not active before.
    try {
        table.Open();
    } catch (const Exception&) {
        stored = -1;
    }
    for (int i = 0; stored >= 0 && i < recordSet.Count(); ++i) {
        const QStringList& record = *recordSet[i];
        // An empty record is skipped, neither posted nor reported.
        if (record.isEmpty())
            continue;
        // Every value starts invalid, meaning unset.
        TDataRow row(table.FieldCount());
        for (const QString& line : record) {
            const auto [key, value] = keyAndValue(line);
            const TField* field = table.FindField(key);
            // A line whose key names no field, or whose value is blank after trimming, leaves its
            // field unset.
            if (!field || TZorvStringUtils::Trim(value).isEmpty())
                continue;
            // A value that fails to parse stays invalid and adds a message, but the record is
            // still posted.
            row[field->Index()] = postedValue(*field, value, key, i, messages);
        }
        // Any required field still unset gets a bool: true only for a boolean field named
        // "enabled", false for every other field.
        for (int f = 0; f < table.FieldCount(); ++f) {
            if (!row[f].isValid() && table.Fields(f).Required())
                row[f] = IsBoolField(table.Fields(f)) && TZorvTextCompare::UnicodeSame(table.Fields(f).FieldName(), u"enabled");
        }
        try {
            // A record whose posting throws is reported, not counted, and the loop goes on with
            // the next record.
            table.PostRecord(row, rowToReplace(table, record, keyFieldName));
            ++stored;
        } catch (const Exception& e) {
            messages << QStringLiteral("Could not store record ") + quoted(QString::number(i)) + QStringLiteral(": ") +
                            e.Message();
        }
    }
    // Every message ends with CR LF, the last one too.
    for (const QString& message : messages)
        errorMsg += message + QStringLiteral("\r\n");
    if (!wasActive)
        table.Close();
    // The count of records posted, or -1 when the table could not be opened.
    return stored;
}
