#pragma once
// The Levenshtein edit distance between two texts, and two ways of using it:
// ranking candidates against one target, and pairing two lists one to one.
// Class operations only.
//
// The match ratio of a target and a candidate is 1 - distance / the longer
// length. A pair qualifies when both texts are non-empty, they share
// something (ratio above 0) and the ratio reaches the caller's threshold.

#include <QString>
#include <QStringList>
#include <vector>

class TZorvLevenshteinDistanceResults {
public:
    int LevenshteinDistance() const { return fLevenshteinDistance; }
    void SetLevenshteinDistance(int aDistance) { fLevenshteinDistance = aDistance; }
    double MatchRatio() const { return fMatchRatio; }
    void SetMatchRatio(double aRatio) { fMatchRatio = aRatio; }

private:
    int fLevenshteinDistance = 0;
    double fMatchRatio = 0;
};

// A text with the measure of its match; the list holds its results by value.
struct TZorvLevenshteinMatch {
    QString text;
    TZorvLevenshteinDistanceResults results;
};
using TZorvLevenshteinMatchList = std::vector<TZorvLevenshteinMatch>;

class TLevenshteinDistance {
public:
    TLevenshteinDistance() = delete;

    // UTF-16 code units compared exactly.
    static int LevenshteinDistance(const QString& sBase, const QString& sTest);
    // The qualifying candidates, best first, each text once (compared
    // without regard to case). Nothing happens at all for an empty target.
    static void OrderStringList(const QString& matchtarget, const QStringList& matchcandidates,
                                TZorvLevenshteinMatchList& orderedcandidates, double matchRatioThreshold,
                                bool caseSensitive);
    // One entry per target, in target order: the candidate paired with it
    // (best pair overall first), or the empty text with zero results.
    static void MatchStringLists(const QStringList& matchtargets, const QStringList& matchcandidates,
                                 TZorvLevenshteinMatchList& matches, double matchRatioThreshold, bool caseSensitive);
};
