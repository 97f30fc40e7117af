// Which requests of the external views' profile keep data: only remote ones
// of the page's own site, for a bounded number of origins.

#include "app/ui/uPageDataFilter.h"

#include <gtest/gtest.h>

namespace {

QWebEngineCookieStore::FilterRequest Request(const char* aFirstParty, const char* anOrigin, bool aThirdParty = false)
{
    QWebEngineCookieStore::FilterRequest request{};
    request.firstPartyUrl = QUrl(QString::fromLatin1(aFirstParty));
    request.origin = QUrl(QString::fromLatin1(anOrigin));
    request.thirdParty = aThirdParty;
    return request;
}

TEST(PageDataFilterTest, OnlyRemotePagesOfTheirOwnSiteKeepData)
{
    const struct {
        const char* firstParty;
        const char* origin;
        bool thirdParty;
        bool keeps;
    } cases[] = {
        {"http://a.example/", "http://a.example/page.html", false, true},
        {"", "https://b.example/", false, true},
        {"https://b.example/", "https://cdn.b.example/x.js", false, true},
        {"https://b.example/", "https://c.example/", true, false},
        {"file:///www/page.html", "file:///www/page.html", false, false},
        {"file:///www/page.html", "http://a.example/", false, false},
        {"http://a.example/", "quenlar://p1/", false, false},
        {"", "data:text/html,x", false, false},
    };
    TPageDataFilter filter;
    for (const auto& c : cases)
        EXPECT_EQ(filter.Keeps(Request(c.firstParty, c.origin, c.thirdParty)), c.keeps) << c.firstParty << " " << c.origin;
}

// Scheme, host and port make an origin; a default port written out is the
// same origin. Once the bound is reached, the origins that kept data keep it
// and no other does.
TEST(PageDataFilterTest, DataIsKeptForABoundedNumberOfOrigins)
{
    TPageDataFilter filter;
    EXPECT_TRUE(filter.Keeps(Request("", "http://s0.example/")));
    EXPECT_TRUE(filter.Keeps(Request("", "http://s0.example:80/other")));
    for (int i = 1; i < TPageDataFilter::cOrigins; ++i) {
        const QByteArray origin = "https://s" + QByteArray::number(i) + ".example/";
        EXPECT_TRUE(filter.Keeps(Request("", origin.constData()))) << i;
    }
    EXPECT_FALSE(filter.Keeps(Request("", "http://late.example/")));
    EXPECT_FALSE(filter.Keeps(Request("", "http://s0.example:8080/")));
    EXPECT_FALSE(filter.Keeps(Request("", "https://s0.example/")));
    EXPECT_TRUE(filter.Keeps(Request("", "http://s0.example/page.html")));
    EXPECT_TRUE(filter.Keeps(Request("", "https://s1.example:443/")));
}

}  // namespace
