#pragma once
// One class for every JSON value (string, number, object, array, boolean,
// null) with the system's own reader and writer. Both are lenient in places
// and strict in others, and the knowledge base's JSON export and import
// depend on exactly these rules:
//
// Reading (ParseJSON) skips everything before the first "{", and the root
// must be an object; text after it is ignored. Keys are taken raw (escapes
// not decoded), and no white space may stand between a key and its ":".
// Commas are optional and a trailing comma is accepted; a repeated key, a
// value starting with "+" or ".", or true, false and null in other letter
// cases are refused. "[]", "{}" and "" read as null. Any refusal gives no
// value, never an exception; nesting deeper than kMaxDepth is refused.
//
// Writing escapes " ' / \ (the apostrophe as \', which strict JSON readers
// refuse), writes keys unescaped and numbers with up to 15 significant
// digits under the fixed en-US settings ("1E20"). The largest double is
// written 1.79769313486232E308, above the double range; the reader takes
// that text back as the largest double.
//
// A value owns its elements and members. A value appended or set into
// another passes into its ownership. Members keep the order they were added.

#include "foundation/ZorvGenericLists.h"

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <utility>
#include <vector>

enum class TJsonValueTypes { jvString, jvNumber, jvObject, jvArray, jvBoolean, jvNull };

class TJsonValue;
class TJsonFields;
using TJsonValueList = TZorvObjectList<TJsonValue>;

class TJsonValue {
public:
    // The deepest nesting of objects and arrays the reader accepts.
    static constexpr int kMaxDepth = 256;

    // A null value.
    TJsonValue();
    ~TJsonValue();
    TJsonValue(const TJsonValue&) = delete;
    TJsonValue& operator=(const TJsonValue&) = delete;

    // The object read from aText; null when the text is not acceptable.
    static std::unique_ptr<TJsonValue> ParseJSON(const QString& aText);

    QString EmitJSON() const;
    // Members on one line; a line break before every "[" and after every
    // closing "}" and "]".
    QString EmitPrettyJSON() const;
    // Appends the value's text to aBuilder; aTabs is the indentation of the
    // line breaks; a value that is not the last of its list is followed by ",".
    void EmitJSON(QString& aBuilder, bool aPretty, const QString& aTabs, bool isFinalItemInList) const;

    TJsonValueTypes ValueType() const { return fValueType; }
    bool IsString() const { return fValueType == TJsonValueTypes::jvString; }
    bool IsNumber() const { return fValueType == TJsonValueTypes::jvNumber; }
    bool IsObject() const { return fValueType == TJsonValueTypes::jvObject; }
    bool IsArray() const { return fItems != nullptr; }
    bool IsBoolean() const { return fValueType == TJsonValueTypes::jvBoolean; }
    bool IsNull() const { return fValueType == TJsonValueTypes::jvNull; }

    // Back to null, members and elements freed.
    void Clear();
    void SetNull() { Clear(); }

    // A number in the user's format; an object "{}", an array "[]", null empty.
    QString AsString() const;
    // The empty text makes the value null.
    void SetAsString(const QString& aText);
    // The JSON text of a scalar; an object "{}", an array "[]".
    QString AsEscapedString() const;
    // Decodes JSON escapes; raises EConvertError for \u without four hex digits.
    void SetAsEscapedString(const QString& aEscapedText);
    // A string read under en-US (raises EConvertError when it is no number);
    // NaN for an object, an array or null.
    double AsFloat() const;
    void SetAsFloat(double aValue);
    // Halves round to even; -1 for an object, an array or null. Raises
    // EConvertError for a string that is no integer and for a number outside
    // the 32-bit range.
    qint32 AsInteger() const;
    void SetAsInteger(qint32 aValue);
    // "true" and "false" exactly, else AsFloat is neither 0 nor NaN.
    bool AsBoolean() const;
    void SetAsBoolean(bool aValue);

    // These make the value an array or an object first, discarding what it
    // held, unless it already was one.
    TJsonValueList& AsArray();
    TJsonFields& Fields();
    // The member under aKey; an absent one is added as null.
    TJsonValue* GetValue(const QString& aKey);
    // Adds or replaces (and frees) the member.
    void SetValue(const QString& aKey, std::unique_ptr<TJsonValue> aValue);
    // Raises EArgumentOutOfRangeException outside the elements.
    TJsonValue* GetItem(int anIndex);
    TJsonValue* Append(const QString& aText);
    TJsonValue* Append(double aValue);
    TJsonValue* Append(qint32 aValue);
    TJsonValue* Append(bool aValue);
    TJsonValue* Append(std::unique_ptr<TJsonValue> aValue);
    // A literal would otherwise be taken for a Boolean.
    TJsonValue* Append(const char*) = delete;

    // Never changes the value.
    bool HasField(const QString& aKey) const;

private:
    std::unique_ptr<TJsonValueList> fItems;
    std::unique_ptr<TJsonFields> fFields;
    QString fValue;
    double fValueX;
    TJsonValueTypes fValueType = TJsonValueTypes::jvNull;
};

// The members of an object, keys compared exactly, in the order added.
class TJsonFields {
public:
    int Count() const { return static_cast<int>(fMembers.size()); }
    const QString& Key(int anIndex) const { return fMembers[anIndex].first; }
    TJsonValue* Value(int anIndex) const { return fMembers[anIndex].second.get(); }
    // Null when absent.
    TJsonValue* Find(const QString& aKey) const;

    // False, and nothing added, when the key is there.
    bool Add(const QString& aKey, std::unique_ptr<TJsonValue> aValue);
    // Adds, or replaces and frees the value under the key.
    TJsonValue* Put(const QString& aKey, std::unique_ptr<TJsonValue> aValue);

private:
    std::vector<std::pair<QString, std::unique_ptr<TJsonValue>>> fMembers;
    QHash<QString, int> fIndex;
};
