/*
 * Checks the goal-bar images TGoalBar draws from names such as goalbar|stoplight|1|0.kv, the page
 * image handler that serves them along with content and interface images, and the indicator
 * images. Rendered images are encoded with TPageImages::EncodePng and read back by an outside
 * Python oracle, so the PNG bytes are checked without Qt's own decoder. The pixel tests send all
 * images in one oracle run and match each answer to its request by position.
 */
#include "app/ui/uGoalBars.h"
#include "app/ui/uIndicatorImages.h"
#include "app/ui/uPageImages.h"
#include "tests/support/Oracle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QRgb>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One oracle answer: the format it detected, the image size, and the RGBA colour at each requested
// point, in request order.
struct TPngProbe {
    QString format;
    QSize size;
    std::vector<QRgb> pixels;
};

using TPngRequest = std::pair<QByteArray, std::vector<QPoint>>;

// Reads the PNGs with Pillow, not with Qt, at the points given.
std::vector<TPngProbe> ProbePngs(const std::vector<TPngRequest>& aRequests)
{
    // Gathers every request into one JSON array, with the PNG as base64 and the points as [x, y]
    // pairs, so one oracle run serves them all.
    QJsonArray requests;
    for (const auto& [png, points] : aRequests) {
        QJsonArray coordinates;
        for (const QPoint& point : points)
            coordinates.append(QJsonArray{point.x(), point.y()});
        requests.append(QJsonObject{{QStringLiteral("png"), QString::fromLatin1(png.toBase64())},
                                    {QStringLiteral("points"), coordinates}});
    }
    const TOracleResult result = RunOracle(QStringLiteral("png_pixels.py"), {}, QJsonDocument(requests).toJson());
    // EXPECT is used because ASSERT cannot appear in a function that returns a value; after a
    // failure, parsing still runs on whatever output came back.
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    std::vector<TPngProbe> probes;
    for (const QJsonValue& value : QJsonDocument::fromJson(result.output.toUtf8()).array()) {
        const QJsonObject answer = value.toObject();
        TPngProbe probe;
        probe.format = answer.value(QStringLiteral("format")).toString();
        const QJsonArray size = answer.value(QStringLiteral("size")).toArray();
        probe.size = QSize(size.at(0).toInt(), size.at(1).toInt());
        for (const QJsonValue& pixel : answer.value(QStringLiteral("pixels")).toArray()) {
            const QJsonArray c = pixel.toArray();
            // Each pixel arrives as [r, g, b, a].
            probe.pixels.push_back(qRgba(c.at(0).toInt(), c.at(1).toInt(), c.at(2).toInt(), c.at(3).toInt()));
        }
        probes.push_back(probe);
    }
    // Pads or trims the list to one probe per request, so callers can index by request even when
    // the oracle answered fewer. A padded probe is empty and fails the size checks.
    probes.resize(aRequests.size());
    return probes;
}

TPngProbe ProbePng(const QByteArray& aPng, const std::vector<QPoint>& aPoints)
{
    // front() always has an element because ProbePngs resizes its result to the single request.
    return ProbePngs({{aPng, aPoints}}).front();
}

QString Rgba(QRgb c)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

// Gradients are drawn through a colour table: a channel may be off by one.
bool Near(QRgb a, QRgb b)
{
    // Allows a difference of up to 2 in each channel, alpha included.
    const auto close = [](int x, int y) { return std::abs(x - y) <= 2; };
    return close(qRed(a), qRed(b)) && close(qGreen(a), qGreen(b)) && close(qBlue(a), qBlue(b)) &&
           close(qAlpha(a), qAlpha(b));
}

constexpr QRgb cRed = qRgba(255, 0, 0, 255);
constexpr QRgb cGreen = qRgba(0, 255, 0, 255);
constexpr QRgb cYellow = qRgba(255, 255, 0, 255);
constexpr QRgb cBlack = qRgba(0, 0, 0, 255);
constexpr QRgb cWhite = qRgba(255, 255, 255, 255);
// Fully transparent: what pixels outside the drawn bar and markers should be.
constexpr QRgb cNothing = qRgba(0, 0, 0, 0);

struct TPixelCase {
    const char* name;
    std::vector<std::pair<QPoint, QRgb>> pixels;
};

// Bands at y = 12: left x = 40, middle x = 105, right x = 170; the marker's
// pointers sit above and below the bar at x * 100 + 105.
const TPixelCase cPixelCases[] = {
    {"goalbar|stoplight|1|0.kv",
     {{{40, 12}, cRed}, {{105, 12}, cBlack}, {{170, 12}, cGreen}, {{205, 1}, cBlack}, {{205, 22}, cBlack}, {{2, 12}, cNothing}}},
    {"goalbar|reversed_stoplight|1|0.kv", {{{40, 12}, cGreen}, {{105, 12}, cBlack}, {{170, 12}, cRed}}},
    {"goalbar|stoplight|-1|0.kv", {{{5, 1}, cBlack}, {{105, 0}, cNothing}, {{205, 0}, cNothing}}},
    {"goalbar|histogram#ff0000|0|0.kv",
     {{{60, 12}, cRed}, {{104, 12}, cRed}, {{108, 12}, cWhite}, {{170, 12}, cWhite}, {{105, 0}, cNothing}, {{105, 23}, cNothing}}},
    {"goalbar|histogram|1|0.kv", {{{40, 12}, cBlack}, {{200, 12}, cBlack}}},
    {"goalbar|histogram#00f|-1|0.kv", {{{40, 12}, cWhite}, {{200, 12}, cWhite}}},
    {"goalbar|singlecolorstoplight|0.5|0.kv", {{{40, 12}, cGreen}, {{170, 12}, cGreen}}},
    {"goalbar|singlecolorstoplight|0.2|0.kv", {{{40, 12}, cYellow}, {{170, 12}, cYellow}}},
    {"goalbar|singlecolorstoplight|-0.5|0.kv", {{{40, 12}, cRed}, {{170, 12}, cRed}}},
    {"goalbar|reversed_singlecolorstoplight|0.5|0.kv", {{{40, 12}, cRed}, {{170, 12}, cRed}}},
    {"goalbar|singlecolorfuzzystoplight|1|0.kv", {{{40, 12}, cGreen}, {{170, 12}, cGreen}}},
    {"goalbar|fuzzystoplight|1|0.kv", {{{105, 12}, cYellow}, {{7, 12}, qRgba(255, 6, 0, 255)}, {{203, 12}, qRgba(6, 255, 0, 255)}}},
    {"goalbar|stoplight|1|0.5.kv", {{{40, 12}, qRgba(255, 128, 128, 255)}, {{205, 1}, qRgba(128, 128, 128, 255)}}},
    {"goalbar|stoplight|1|0.98.kv", {{{205, 0}, cNothing}, {{205, 23}, cNothing}}},
    {"goalbar|stoplight||0.kv", {{{105, 0}, cNothing}, {{105, 12}, cBlack}}},
    {"goalbar|stoplight|1e300|0.kv", {{{105, 0}, cNothing}, {{40, 12}, cRed}}},
};

TEST(GoalBar, DrawsEachStyleAsThePixelsShow)
{
    std::vector<TPngRequest> requests;
    for (const TPixelCase& c : cPixelCases) {
        // Draws each case straight from its name; a null image means the name was not accepted.
        const QImage bar = TGoalBar::htGetKvImage(QString::fromLatin1(c.name));
        ASSERT_FALSE(bar.isNull()) << c.name;
        std::vector<QPoint> points;
        for (const auto& pixel : c.pixels)
            points.push_back(pixel.first);
        // Uses the same encoder as the page handler, so the oracle checks the bytes that pages
        // actually receive.
        requests.emplace_back(TPageImages::EncodePng(bar), points);
    }
    const std::vector<TPngProbe> probes = ProbePngs(requests);
    for (std::size_t n = 0; n < std::size(cPixelCases); ++n) {
        const TPixelCase& c = cPixelCases[n];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probes[n].format, QStringLiteral("PNG"));
        EXPECT_EQ(probes[n].size, QSize(210, 24));
        // An ASSERT here ends the whole test, because indexing the pixels would go out of range
        // otherwise.
        ASSERT_EQ(probes[n].pixels.size(), c.pixels.size());
        for (std::size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_TRUE(Near(probes[n].pixels[i], c.pixels[i].second))
                << "at " << c.pixels[i].first.x() << "," << c.pixels[i].first.y() << ": "
                << Rgba(probes[n].pixels[i]).toStdString() << " wanted " << Rgba(c.pixels[i].second).toStdString();
    }
}

TEST(GoalBar, OtherStylesKeepAPlainBrushGradientFromBlackToWhite)
{
    // (50, 4) lies near the top of the bar and (50, 19) near the bottom. The lower pixel must be
    // more than 60 red units lighter, which shows a top-to-bottom gradient.
    const TPngProbe probe = ProbePng(TPageImages::EncodePng(TGoalBar::htGetKvImage(QStringLiteral("goalbar|plain|0|0.kv"))),
                                     {{50, 4}, {50, 19}});
    EXPECT_LT(qRed(probe.pixels[0]) + 60, qRed(probe.pixels[1]));
}

TEST(GoalBar, OutlineFadesNoFurtherThanFourFifths)
{
    std::vector<TPngRequest> requests;
    // Probes the outline at (105, 1). Fades of 0.8 and 0.95 must give the same pixel, while 0.5
    // must differ from them.
    for (const char* name : {"goalbar|stoplight|-1|0.8.kv", "goalbar|stoplight|-1|0.95.kv", "goalbar|stoplight|-1|0.5.kv"})
        requests.emplace_back(TPageImages::EncodePng(TGoalBar::htGetKvImage(QString::fromLatin1(name))), std::vector<QPoint>{{105, 1}});
    const std::vector<TPngProbe> outline = ProbePngs(requests);
    EXPECT_EQ(outline[0].pixels, outline[1].pixels);
    EXPECT_NE(outline[2].pixels, outline[0].pixels);
}

TEST(GoalBar, NamesAreReadWithoutRegardToCase)
{
    EXPECT_TRUE(TGoalBar::IsKvImageName(QStringLiteral("GOALBAR|STOPLIGHT|0.5|0.2.KV")));
    // Equal bytes from both spellings show that the upper-case name is read as the same
    // parameters, not just accepted.
    EXPECT_EQ(TPageImages::EncodePng(TGoalBar::htGetKvImage(QStringLiteral("GOALBAR|STOPLIGHT|0.5|0.2.KV"))),
              TPageImages::EncodePng(TGoalBar::htGetKvImage(QStringLiteral("goalbar|stoplight|0.5|0.2.kv"))));
}

TEST(GoalBar, NamesThatAreNoGoalBarGiveNoImage)
{
    // Too few fields, a different bar kind, a bare goalbar.kv and the empty name each give a null
    // image. IsKvImageName rejects a wrong extension, .kv in the middle of a path, and .kvx.
    for (const char* name : {"goalbar|stoplight|0.5.kv", "calcbar|stoplight|0.5|0|0|1.kv", "goalbar.kv", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(TGoalBar::htGetKvImage(QString::fromLatin1(name)).isNull());
    }
    for (const char* name : {"goalbar|stoplight|1|0.png", "images/a.kv/b", "a.kvx"})
        EXPECT_FALSE(TGoalBar::IsKvImageName(QString::fromLatin1(name))) << name;
}

// The image handler of the pages, over stand-in content.
class PageImagesTest : public ::testing::Test {
protected:
    // The handler takes three callbacks: content lookup by id, interface icon by icon id, and a
    // logger of event and message. fImages is declared last, so the members its callbacks touch
    // are built before it and destroyed after it.
    PageImagesTest()
        : fImages({[this](const QString& aId) { return fContent.value(aId); },
                   [this](const QString& aIconId) {
                       fIconsAsked << aIconId;
                       // Every icon is 7 by 7, which lets the size checks tell an icon apart from
                       // a content image.
                       return QImage(7, 7, QImage::Format_ARGB32);
                   },
                   [this](const QString& aEvent, const QString& aMessage) { fLog << aEvent + QStringLiteral(": ") + aMessage; }})
    {
    }

    QHash<QString, QImage> fContent;
    QStringList fIconsAsked;
    QStringList fLog;
    TPageImages fImages;
};

TEST_F(PageImagesTest, GoalBarsContentImagesAndInterfaceImages)
{
    const QByteArray goalBar = fImages.htmlGetImage(QStringLiteral("goalbar|stoplight|0.62|0.15.kv"));
    // gui_imgGears goes through the interface table to icon id gears, which is asked for once.
    const QByteArray icon = fImages.htmlGetImage(QStringLiteral("gui_imgGears"));
    EXPECT_EQ(fIconsAsked, QStringList({QStringLiteral("gears")}));
    // A content image of the same name wins over the interface image.
    fContent.insert(QStringLiteral("gui_imgGears"), QImage(3, 5, QImage::Format_ARGB32));
    // The content image is served now, and the icon callback is not called again, so fIconsAsked
    // stays at one entry.
    const QByteArray content = fImages.htmlGetImage(QStringLiteral("gui_imgGears"));
    EXPECT_EQ(fIconsAsked.size(), 1);
    // Empty point lists: only format and size are read back.
    const std::vector<TPngProbe> probes = ProbePngs({{goalBar, {}}, {icon, {}}, {content, {}}});
    EXPECT_EQ(probes[0].size, QSize(210, 24));
    EXPECT_EQ(probes[1].size, QSize(7, 7));
    EXPECT_EQ(probes[2].size, QSize(3, 5));
    // A name that is neither a goal bar, nor content, nor in the interface table gives empty
    // bytes.
    EXPECT_TRUE(fImages.htmlGetImage(QStringLiteral("nothing.png")).isEmpty());
    EXPECT_EQ(TPageImages::GuiImageTable().size(), 23);
    EXPECT_EQ(TPageImages::GuiImageTable().value(QStringLiteral("gui_imgSave")), QStringLiteral("circle_down_arrow"));
}

TEST_F(PageImagesTest, AGoalBarThatCannotBeDrawnIsLoggedAndShowsNothing)
{
    // An invalid colour in a histogram name makes drawing fail, and the handler logs one entry and
    // returns no bytes. A name that is just not a goal bar also returns empty but logs nothing, so
    // the log stays at one entry.
    EXPECT_TRUE(fImages.htmlGetImage(QStringLiteral("goalbar|histogram#zz0000|0|0.kv")).isEmpty());
    EXPECT_EQ(fLog, QStringList({QStringLiteral("eaten exception: TformMain.htGetKvImage")}));
    EXPECT_TRUE(fImages.htmlGetImage(QStringLiteral("goalbar|stoplight|0.5.kv")).isEmpty());
    EXPECT_EQ(fLog.size(), 1);
}

TEST(IndicatorImages, SixStatesInTheListsImageSize)
{
    QImage ignore(8, 8, QImage::Format_ARGB32);
    ignore.fill(Qt::blue);
    QImage skip(8, 8, QImage::Format_ARGB32);
    skip.fill(Qt::cyan);
    // Built for a list image size of 16 from 8 by 8 Ignored and Skipped images. The four drawn
    // states come out 16 by 16, while Ignored and Skipped compare equal to the images given, so
    // they are not scaled.
    const TIndicatorImages images = CreateIndicatorImages(16, ignore, skip);
    ASSERT_EQ(images.size(), 6u);
    for (TIndicatorStyle style : {TIndicatorStyle::None, TIndicatorStyle::NoData, TIndicatorStyle::HasData, TIndicatorStyle::NoImpact})
        EXPECT_EQ(images.at(style).size(), QSize(16, 16));
    // NoData is transparent at the centre yet more than slightly opaque near the left edge.
    // HasData is black there, and NoImpact is the opaque grey 0xFFDDDDDD.
    EXPECT_EQ(images.at(TIndicatorStyle::None).pixel(8, 8), cNothing);
    EXPECT_EQ(images.at(TIndicatorStyle::NoData).pixel(8, 8), cNothing);
    EXPECT_GT(qAlpha(images.at(TIndicatorStyle::NoData).pixel(2, 8)), 100);
    EXPECT_EQ(images.at(TIndicatorStyle::HasData).pixel(8, 8), cBlack);
    EXPECT_EQ(images.at(TIndicatorStyle::NoImpact).pixel(8, 8), 0xFFDDDDDDu);
    EXPECT_EQ(images.at(TIndicatorStyle::Ignored), ignore);
    EXPECT_EQ(images.at(TIndicatorStyle::Skipped), skip);
}

}  // namespace
