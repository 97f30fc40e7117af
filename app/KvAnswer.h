#pragma once
// TKvAnswer: how an answer becomes the value of a question's data topic,
// whether the user typed or picked it, or it comes back from saved session
// data. An answer that compares equal to one of the topic's choices (a text
// in any of the choice's languages, case ignored; a number or a logical
// value as the choice compares it) makes that choice the topic's value: the
// topic refers to its own choice, which is shown as chosen and speaks every
// language. Any other answer becomes a value of the topic's own.
//
// A typed text that is no choice must suit the question: one that asks for
// a number takes a number only, and keeps it as the number reader read it,
// written in the user's locale. Under a comma locale "12.500" is read as
// twelve and a half and kept as "12,5", so the user sees what counts.

#include <QString>

class DChoiceItem;
class DSimpleVarNode;
class DVarNode;

// What became of a typed answer.
enum class TKvTypedAnswer {
    Changed,
    Unchanged,
    // The question asks for a number and the text is none: the topic has no
    // value now.
    NotANumber,
};

class TKvAnswer {
public:
    TKvAnswer() = delete;

    // The first of the topic's choices equal to anAnswer; null when none is.
    static DChoiceItem* EqualChoice(const DVarNode& aTopic, const DChoiceItem& anAnswer);
    // True when the topic's value changed: the same choice again changes nothing.
    static bool Set(DSimpleVarNode& aTopic, const DChoiceItem& anAnswer);
    // Whether the question asks for a number: its value is always used as a
    // number, or it offers choices and every one of them is a number.
    static bool AsksForNumber(const DVarNode& aTopic);
    // A non-empty text the user typed, taken as the topic's answer as the
    // header says.
    static TKvTypedAnswer SetTyped(DSimpleVarNode& aTopic, const QString& aText);
};
