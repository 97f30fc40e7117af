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
// another passes into its ownership: what it holds moves into a place of the
// other's, which Append and Put return.
//
// Memory stays in proportion to the text read: a value takes 24 bytes and
// lies in its array's or object's own storage, a string of up to eight
// characters within the value. The reader counts the items of every object
// and array in a first pass, so that the second gives each room for exactly
// its items; items added later go beside them, in storage that never moves,
// so a pointer to a value stays good while the value is there. An object of
// more than kIndexedMembers members keeps an index of its keys.

#include "foundation/ZorvGenericLists.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>

enum class TJsonValueTypes : quint8 { jvString, jvNumber, jvObject, jvArray, jvBoolean, jvNull };

class TJsonValue;
class TJsonValueList;
class TJsonFields;
struct TJsonMember;
template <typename T>
struct TJsonMore;

// Where an array's elements or an object's members lie: those the reader
// counted in one block of exactly their number, and those added later in
// TJsonMore, with an object's index. Kept by the value that owns them, which
// passes their count (ZorvJSON.cpp).
template <typename T>
struct TJsonItems {
    T& At(quint32 anIndex) const;
    // A new item at aCount: in the first block while the reader fills the
    // room it counted (aRoom), else beside it.
    template <typename... TArgs>
    T& Add(quint32 aCount, quint32 aRoom, TArgs&&... someArgs);
    void Free(quint32 aCount);

    T* first;
    TJsonMore<T>* more;
};

class TJsonValue {
public:
    // The deepest nesting of objects and arrays the reader accepts.
    static constexpr int kMaxDepth = 256;
    // An object of more members than this finds its keys through an index.
    static constexpr int kIndexedMembers = 32;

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
    bool IsArray() const { return fValueType == TJsonValueTypes::jvArray; }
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
    void SetAsEscapedString(QStringView aEscapedText);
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
    // held, unless it already was one. What they give is a view of the
    // value's elements or members, good while it stays an array or object.
    TJsonValueList AsArray();
    TJsonFields Fields();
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
    friend class TJsonValueList;
    friend class TJsonFields;
    class TReader;

    static constexpr int kShortText = 8;

    // A string's text: within the value when short, else its own.
    QStringView Text() const;
    void SetText(QStringView aText);
    // Takes over what aSource holds, leaving it null; this value is null.
    void TakeFrom(TJsonValue& aSource);
    TJsonMember& Member(quint32 anIndex) const { return fPayload.members.At(anIndex); }
    TJsonValue* FindMember(QStringView aKey) const;
    // A new null element or member; aRoom as TJsonItems::Add. A member
    // whose key is there already is not added: null.
    TJsonValue* NewElement(quint32 aRoom);
    TJsonValue* NewMember(const QString& aKey, quint32 aRoom);
    void IndexNewMember(quint32 aRoom);

    union TPayload {
        double number;
        char16_t shortText[kShortText];
        QString* text;
        TJsonItems<TJsonValue> elements;
        TJsonItems<TJsonMember> members;
    };
    TPayload fPayload;
    // The elements of an array, the members of an object.
    quint32 fCount = 0;
    // The characters of a string within the value; 0 for one of its own.
    quint8 fShortSize = 0;
    TJsonValueTypes fValueType = TJsonValueTypes::jvNull;
};

// A member of an object. Its key never changes once added: the object's
// index points at its text.
struct TJsonMember {
    explicit TJsonMember(const QString& aKey) : key(aKey) {}
    const QString key;
    TJsonValue value;
};

// The elements of an array, in order.
class TJsonValueList {
public:
    class const_iterator {
    public:
        TJsonValue* operator*() const;
        const_iterator& operator++()
        {
            ++fIndex;
            return *this;
        }
        bool operator==(const const_iterator& anOther) const { return fIndex == anOther.fIndex; }

    private:
        friend class TJsonValueList;
        const_iterator(const TJsonValue* anArray, quint32 anIndex) : fArray(anArray), fIndex(anIndex) {}
        const TJsonValue* fArray;
        quint32 fIndex;
    };

    int Count() const { return static_cast<int>(fArray.fCount); }
    // Raises EArgumentOutOfRangeException outside the elements.
    TJsonValue* operator[](int anIndex) const;
    const_iterator begin() const { return {&fArray, 0}; }
    const_iterator end() const { return {&fArray, fArray.fCount}; }

private:
    friend class TJsonValue;
    explicit TJsonValueList(TJsonValue& anArray) : fArray(anArray) {}
    TJsonValue& fArray;
};

// The members of an object, keys compared exactly, in the order added.
class TJsonFields {
public:
    int Count() const { return static_cast<int>(fObject.fCount); }
    // Raise EArgumentOutOfRangeException outside the members.
    const QString& Key(int anIndex) const;
    TJsonValue* Value(int anIndex) const;
    // Null when absent.
    TJsonValue* Find(const QString& aKey) const { return fObject.FindMember(aKey); }

    // False, and nothing added, when the key is there.
    bool Add(const QString& aKey, std::unique_ptr<TJsonValue> aValue);
    // Adds, or replaces and frees the value under the key.
    TJsonValue* Put(const QString& aKey, std::unique_ptr<TJsonValue> aValue);

private:
    friend class TJsonValue;
    explicit TJsonFields(TJsonValue& anObject) : fObject(anObject) {}
    TJsonValue& fObject;
};
