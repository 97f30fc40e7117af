/*
 * Computes edit distances with a single-row table and uses them to rank or pair texts. measure
 * turns one target and candidate into a distance, a ratio r and a qualifies flag, and resultsOf
 * copies these into the public results, storing 1 - r as the match ratio. OrderStringList and
 * MatchStringLists both measure every pair first, then repeatedly take the qualifying pair with
 * the smallest r. Only a strictly smaller r replaces the best so far, so earlier list positions
 * win ties.
 */
#include "foundation/ZorvLevenshteinDistance.h"

#include "foundation/ZorvTextCompare.h"

#include <QLocale>
#include <algorithm>
#include <numeric>
#include <optional>

namespace {

// The measure of one pair; its defaults (distance 0, r 1, not qualifying) are what an empty text
// yields.
struct TMeasure {
    int distance = 0;
    double r = 1;  // distance / longer length; 1 shares nothing
    bool qualifies = false;
};

TMeasure measure(const QString& aTarget, const QString& aCandidate, double aThreshold, bool aCaseSensitive)
{
    TMeasure m;
    if (aTarget.isEmpty() || aCandidate.isEmpty())
        return m;
    // Without case sensitivity both texts are lowered under the default locale before the distance
    // is taken.
    const QLocale locale;
    m.distance = aCaseSensitive
                     ? TLevenshteinDistance::LevenshteinDistance(aTarget, aCandidate)
                     : TLevenshteinDistance::LevenshteinDistance(locale.toLower(aTarget), locale.toLower(aCandidate));
    // Example: "kitten" against "sitting" gives distance 3 over length 7, r ≈ 0.43 and match ratio
    // ≈ 0.57. That qualifies at a threshold of 0.5 but not at 0.6.
    m.r = double(m.distance) / double(std::max(aTarget.size(), aCandidate.size()));
    m.qualifies = m.r < 1 && 1 - m.r >= aThreshold;
    return m;
}

TZorvLevenshteinDistanceResults resultsOf(const TMeasure& m)
{
    TZorvLevenshteinDistanceResults results;
    results.SetLevenshteinDistance(m.distance);
    results.SetMatchRatio(1 - m.r);
    return results;
}

}  // namespace

int TLevenshteinDistance::LevenshteinDistance(const QString& sBase, const QString& sTest)
{
    if (sBase.isEmpty())
        return static_cast<int>(sTest.size());
    if (sTest.isEmpty())
        return static_cast<int>(sBase.size());
    // One row of the classic table at a time.
    std::vector<int> row(sTest.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= sBase.size(); ++i) {
        // diagonal keeps the previous row's value at j-1 before it is overwritten, for the
        // substitution step; row[j] not yet updated is the cell above.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= sTest.size(); ++j) {
            const int above = row[j];
            const int cost = sBase[i - 1] == sTest[j - 1] ? 0 : 1;
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row.back();
}

void TLevenshteinDistance::OrderStringList(const QString& matchtarget, const QStringList& matchcandidates,
                                           TZorvLevenshteinMatchList& orderedcandidates, double matchRatioThreshold,
                                           bool caseSensitive)
{
    // This return comes before the output list is cleared, so an empty target leaves the caller's
    // list as it was.
    if (matchtarget.isEmpty())
        return;
    std::vector<TMeasure> measures;
    for (const QString& candidate : matchcandidates)
        measures.push_back(measure(matchtarget, candidate, matchRatioThreshold, caseSensitive));
    orderedcandidates.clear();
    const auto listed = [&orderedcandidates](const QString& aText) {
        return std::any_of(orderedcandidates.begin(), orderedcandidates.end(),
                           [&aText](const TZorvLevenshteinMatch& m) { return TZorvTextCompare::UnicodeSame(m.text, aText); });
    };
    // Each round appends the qualifying candidate with the lowest r whose text UnicodeSame does
    // not find among those already listed, so repeated texts give one entry. A round that finds
    // none ends the loop, and the size bound only caps the number of rounds.
    while (orderedcandidates.size() < static_cast<std::size_t>(matchcandidates.size())) {
        std::optional<qsizetype> best;
        for (qsizetype i = 0; i < matchcandidates.size(); ++i) {
            if (!measures[i].qualifies || listed(matchcandidates[i]))
                continue;
            if (!best || measures[i].r < measures[*best].r)
                best = i;
        }
        if (!best)
            break;
        orderedcandidates.push_back({matchcandidates[*best], resultsOf(measures[*best])});
    }
}

void TLevenshteinDistance::MatchStringLists(const QStringList& matchtargets, const QStringList& matchcandidates,
                                            TZorvLevenshteinMatchList& matches, double matchRatioThreshold,
                                            bool caseSensitive)
{
    std::vector<std::vector<TMeasure>> measures(matchtargets.size());
    for (qsizetype t = 0; t < matchtargets.size(); ++t) {
        for (const QString& candidate : matchcandidates)
            measures[t].push_back(measure(matchtargets[t], candidate, matchRatioThreshold, caseSensitive));
    }
    // Every target starts with an empty entry with zero results, and a target left unpaired keeps
    // it.
    matches.assign(matchtargets.size(), TZorvLevenshteinMatch{});
    std::vector<bool> targetPaired(matchtargets.size()), candidatePaired(matchcandidates.size());
    const qsizetype pairsPossible = std::min(matchtargets.size(), matchcandidates.size());
    // Each round takes the lowest r among pairs whose target and candidate are both still free,
    // then marks both as paired. A candidate that fits two targets therefore goes to the one with
    // the better ratio.
    for (qsizetype made = 0; made < pairsPossible; ++made) {
        std::optional<std::pair<qsizetype, qsizetype>> best;
        for (qsizetype t = 0; t < matchtargets.size(); ++t) {
            for (qsizetype c = 0; c < matchcandidates.size(); ++c) {
                if (targetPaired[t] || candidatePaired[c] || !measures[t][c].qualifies)
                    continue;
                if (!best || measures[t][c].r < measures[best->first][best->second].r)
                    best = std::make_pair(t, c);
            }
        }
        if (!best)
            break;
        const auto [t, c] = *best;
        targetPaired[t] = candidatePaired[c] = true;
        matches[t] = {matchcandidates[c], resultsOf(measures[t][c])};
    }
}
