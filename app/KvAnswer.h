#pragma once
// TKvAnswer: how an answer becomes the value of a question's data topic,
// whether the user typed or picked it, or it comes back from saved session
// data. An answer that compares equal to one of the topic's choices (a text
// in any of the choice's languages, case ignored; a number or a logical
// value as the choice compares it) makes that choice the topic's value: the
// topic refers to its own choice, which is shown as chosen and speaks every
// language. Any other answer becomes a value of the topic's own.

class DChoiceItem;
class DSimpleVarNode;
class DVarNode;

class TKvAnswer {
public:
    TKvAnswer() = delete;

    // The first of the topic's choices equal to anAnswer; null when none is.
    static DChoiceItem* EqualChoice(const DVarNode& aTopic, const DChoiceItem& anAnswer);
    // True when the topic's value changed: the same choice again changes nothing.
    static bool Set(DSimpleVarNode& aTopic, const DChoiceItem& anAnswer);
};
