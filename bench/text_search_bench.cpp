// The text search of the script host's string built-ins (indexOf,
// lastIndexOf, includes, and split and replace with a text pattern) beside
// the place-by-place scan it replaced, which compares the whole pattern at
// every place. Figures per text length n (bytes, one per character), each
// beside a floor measured in the same run:
//   first-worst aaa <n> <ms> ms floor <ms> ratio <r>
//   last-worst aaa <n> ...
//     the first (last) place of 2^16 - 1 times "a" and one "b" in n times
//     "a" (there is none); floor: memchr over the text;
//   scan-worst aaa <m> ...
//     the replaced scan on the same, over m = min(n, 2^20) bytes only: its
//     time grows with the product of the lengths (over 2^24 bytes, 16 times
//     that figure, for each of the four calls below);
//   first-prose words <n> ... and scan-prose words <n> ...
//     a word at the end of a text of words, by the search and by the scan;
//   script-worst aaa <n> ...
//     a script that calls indexOf, lastIndexOf, split and replace with the
//     text and pattern above; floor: the same calls with the pattern "b".
// The figures are medians of repeated runs.
//
// Usage: quenlar_text_search_bench [LOG2_OF_N...]    (17 to 27; default: 24)

#include "app/ZorvBesenEngine.h"
#include "app/duktape/DuktapeTextSearch.h"
#include "bench/BenchTools.h"

#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using TText = std::basic_string<unsigned char>;

constexpr int kRuns = 5;

// The scan the search replaced, as Duktape made it: the first byte, then
// the whole pattern, at every place, counting the characters it passes.
const unsigned char* Scan(const TText& aText, const TText& aPattern, std::size_t& aChars)
{
    const unsigned char* end = aText.data() + aText.size();
    for (const unsigned char* p = aText.data(); p <= end; ++p) {
        if (*p == aPattern[0] && std::size_t(end - p) >= aPattern.size() &&
            std::memcmp(p, aPattern.data(), aPattern.size()) == 0)
            return p;
        if ((*p & 0xC0) != 0x80)
            ++aChars;
    }
    return nullptr;
}

double MedianMs(const std::function<void()>& aWork)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        aWork();
        times.push_back(ElapsedMs(timer));
    }
    return Median(times);
}

// One pass over the text: looking for a byte it does not hold.
double MemchrMs(const TText& aText)
{
    return MedianMs([&aText] {
        benchmark::DoNotOptimize(std::memchr(aText.data(), 0x01, aText.size()));
    });
}

TText Prose(std::size_t aSize)
{
    static const char* const words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "a ", "lazy ", "dog. "};
    TText text;
    for (std::size_t i = 0; text.size() < aSize; ++i)
        for (const char* c = words[(i * 7 + i / 9) % std::size(words)]; *c; ++c)
            text += static_cast<unsigned char>(*c);
    text.resize(aSize - 6);
    for (const char* c = "needle"; *c; ++c)
        text += static_cast<unsigned char>(*c);
    return text;
}

double ScriptMs(TBesenEngine& aEngine, const QString& aSource)
{
    return MedianMs([&] {
        if (aEngine.Execute(aSource))
            PrintBenchLine(QStringLiteral("the script failed\n"));
    });
}

void Measure(int aLog2)
{
    const std::size_t n = std::size_t(1) << aLog2;
    const TText text(n, 'a');
    TText pattern((std::size_t(1) << 16) - 1, 'a');
    pattern += 'b';
    const double floor = MemchrMs(text);
    const unsigned char* begin = text.data();
    const unsigned char* end = begin + n;

    PrintMsFigure(QStringLiteral("first-worst"), QStringLiteral("aaa"), qint64(n), MedianMs([&] {
        benchmark::DoNotOptimize(TDuktapeTextSearch::First(begin, end, pattern.data(), pattern.size()));
    }), floor);
    PrintMsFigure(QStringLiteral("last-worst"), QStringLiteral("aaa"), qint64(n), MedianMs([&] {
        benchmark::DoNotOptimize(TDuktapeTextSearch::Last(begin, end, end, pattern.data(), pattern.size()));
    }), floor);
    const TText scanned = text.substr(0, std::min<std::size_t>(n, std::size_t(1) << 20));
    PrintMsFigure(QStringLiteral("scan-worst"), QStringLiteral("aaa"), qint64(scanned.size()), MedianMs([&] {
        std::size_t chars = 0;
        benchmark::DoNotOptimize(Scan(scanned, pattern, chars));
    }), MemchrMs(scanned));

    const TText prose = Prose(n);
    const TText word = {'n', 'e', 'e', 'd', 'l', 'e'};
    const double proseFloor = MemchrMs(prose);
    PrintMsFigure(QStringLiteral("first-prose"), QStringLiteral("words"), qint64(n), MedianMs([&] {
        benchmark::DoNotOptimize(TDuktapeTextSearch::First(prose.data(), prose.data() + n, word.data(), word.size()));
    }), proseFloor);
    PrintMsFigure(QStringLiteral("scan-prose"), QStringLiteral("words"), qint64(n), MedianMs([&] {
        std::size_t chars = 0;
        benchmark::DoNotOptimize(Scan(prose, word, chars));
    }), proseFloor);

    TBesenEngine engine(TBesenEngine::kDefaultMemoryLimit, std::chrono::seconds(600));
    if (engine.Execute(QStringLiteral("function as(n) { var s = 'a'; while (n-- > 0) s += s; return s; }\n"
                                      "var text = as(%1), pattern = as(16).slice(1) + 'b';")
                           .arg(aLog2)))
        PrintBenchLine(QStringLiteral("the texts were not made\n"));
    const QString searches = QStringLiteral("text.indexOf(%1); text.lastIndexOf(%1); text.split(%1); text.replace(%1, 'x');");
    const double oneByte = ScriptMs(engine, searches.arg(QStringLiteral("'b'")));
    PrintMsFigure(QStringLiteral("script-worst"), QStringLiteral("aaa"), qint64(n),
                  ScriptMs(engine, searches.arg(QStringLiteral("pattern"))), oneByte);
}

} // namespace

int main(int argc, char** argv)
{
    for (const qint64 log2 : BenchSizes(argc, argv, 24))
        Measure(int(std::clamp<qint64>(log2, 17, 27)));
    return 0;
}
