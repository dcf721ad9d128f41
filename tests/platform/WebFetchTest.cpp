// Fetches against a real HTTP server on loopback: each bound (connect, total
// time, low speed, size, redirects, protocols) ends a bad answer with a clear
// reason within its limit, and good answers arrive whole.
#include "platform/WebFetch.h"

#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace {

// Small bounds, so that each fault costs the tests a fraction of a second.
FetchLimits QuickLimits()
{
    // The bounds are staggered so that each can be the one that ends a fetch: the 1 s low-speed
    // window is shorter than the 1.5 s total, so a transfer that trickles is stopped for its speed
    // before its time runs out.
    FetchLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.totalTimeoutMs = 1500;
    limits.lowSpeedBytes = 100;
    limits.lowSpeedSeconds = 1;
    // 1u << 20 is 1,048,576 bytes, which the error text in the flood cases names as 1 MiB.
    // Changing it means changing those expected reasons too.
    limits.maxBytes = 1u << 20;
    limits.userAgent = "Tarvo/test";
    return limits;
}

// Measured on the steady clock, so that a change of the system time during a test cannot bend the
// limits checked against it.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Text(const FetchResult& r) { return std::string(r.body.begin(), r.body.end()); }

TEST(WebFetch, GetsAWholeBodyWithTheUserAgentAndCountsProgress)
{
    LoopbackHttpServer server;
    // 300,000 bytes stay below the 1 MiB cap of QuickLimits, so the body has to arrive whole and
    // both progress counters must end at its size.
    const std::string body(300000, 'c');
    server.Serve("/list", body);
    FetchProgress progress;
    const FetchResult r = FetchUrl(server.Url("/list"), QuickLimits(), nullptr, &progress);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Text(r), body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.finalUrl, server.Url("/list"));
    EXPECT_EQ(progress.received.load(), body.size());
    EXPECT_EQ(progress.expected.load(), body.size());
    // An assertion that stops the test, because the next line indexes the first request.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].userAgent, "Tarvo/test");
}

TEST(WebFetch, FailuresEndWithinTheirBoundsWithAReason)
{
    LoopbackHttpServer server;
    HttpRoute silent;
    silent.kind = HttpRoute::Kind::Silent;
    server.Route("/silent", silent);
    HttpRoute drip;
    drip.kind = HttpRoute::Kind::Drip;
    drip.body = std::string(1000, 'd');
    drip.dripMs = 200;
    server.Route("/drip", drip);
    HttpRoute flood;
    flood.kind = HttpRoute::Kind::Flood;
    // 100u << 20 is 104,857,600 bytes, a hundred times the cap, so a fetch that read to the end
    // before checking the size would be caught.
    flood.floodBytes = 100u << 20;
    server.Route("/flood", flood);
    flood.floodLength = false;  // no Content-Length: the cap must count the bytes themselves
    server.Route("/flood-unannounced", flood);
    server.Serve("/missing", "gone", 404);
    server.Serve("/broken", "oops", 500);
    // The route leads back to itself, so there is no end to reach and the redirect limit has to
    // stop it.
    server.Redirect("/loop", "/loop");
    server.Redirect("/to-file", "file:///etc/hostname");
    // The target is a slash and 204,800 letters, so it is the length of the header that is tested
    // and not where it leads.
    server.Redirect("/long-location", "/" + std::string(200 * 1024, 'a'));

    struct Case {
        const char* name;
        std::string url;
        const char* reason;  // part of the one-line error
        double within;       // seconds
        // Rows that leave out this last field get QuickLimits; "never answers" is the one that
        // passes its own.
        FetchLimits limits = QuickLimits();
    };
    // With the usual 1 s window a silent server would be given up for low speed before the 1.5 s
    // total, and the reason would not be "in time".
    FetchLimits noSpeedBound = QuickLimits();
    noSpeedBound.lowSpeedSeconds = 30;  // so that the total time is the bound that ends it
    const Case cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/x", "", 1.0},
        {"never answers", server.Url("/silent"), "in time", 2.5, noSpeedBound},
        {"drips", server.Url("/drip"), "too little", 2.5},
        {"100 MB announced", server.Url("/flood"), "larger than 1 MiB", 1.0},
        {"100 MB unannounced", server.Url("/flood-unannounced"), "larger than 1 MiB", 1.5},
        {"redirect loop", server.Url("/loop"), "more than 5 redirects", 1.0},
        {"redirect to a file", server.Url("/to-file"), "only to http or https", 1.0},
        {"404", server.Url("/missing"), "answered 404", 1.0},
        {"500", server.Url("/broken"), "answered 500", 1.0},
        {"another scheme", "ftp://127.0.0.1/x", "not an http, https or file address", 0.5},
        {"a 200 KB Location", server.Url("/long-location"), "a header larger than Tarvo reads", 1.0},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const FetchResult r = FetchUrl(c.url, c.limits, nullptr, nullptr);
        const double took = SecondsSince(start);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.body.empty()) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
        EXPECT_LT(took, c.within) << c.name;
        // Compared as strings, since == on two const char* would compare addresses. The flag is
        // expected for "never answers" and "drips" and must stay false in the other rows, so a
        // refused or oversized answer is not reported as slow.
        EXPECT_EQ(r.tooSlow, std::string(c.reason) == "in time" || std::string(c.reason) == "too little") << c.name;
    }
}

TEST(WebFetch, FollowsUpToFiveRedirectsAndNoMore)
{
    LoopbackHttpServer server;
    server.Serve("/end", "arrived");
    // Builds a chain in which /hopN needs N redirects to reach /end: /hop1 goes straight there,
    // /hop2 goes to /hop1, and so on. /hop5 thus uses exactly the five allowed, and /hop6 needs
    // one more.
    for (int i = 1; i <= 6; ++i) server.Redirect("/hop" + std::to_string(i), i == 1 ? "/end" : "/hop" + std::to_string(i - 1));
    const FetchResult five = FetchUrl(server.Url("/hop5"), QuickLimits(), nullptr, nullptr);
    ASSERT_TRUE(five.ok) << five.error;
    EXPECT_EQ(Text(five), "arrived");
    EXPECT_EQ(five.finalUrl, server.Url("/end"));
    const FetchResult six = FetchUrl(server.Url("/hop6"), QuickLimits(), nullptr, nullptr);
    EXPECT_FALSE(six.ok);
}

TEST(WebFetch, ReadsLocalFilesWithTheSameSizeCap)
{
    TempDir dir;
    dir.Write("list.plist", std::string("(\"a;b\")"));
    dir.Write("big", std::string(5000, 'b'));
    const FetchResult small = FetchUrl("file://" + dir.File("list.plist"), QuickLimits(), nullptr, nullptr);
    ASSERT_TRUE(small.ok) << small.error;
    EXPECT_EQ(Text(small), "(\"a;b\")");
    // A file has no HTTP answer, so the status keeps 0 even though the fetch succeeded.
    EXPECT_EQ(small.status, 0);
    FetchLimits tight = QuickLimits();
    // 4,096 bytes is below the 5,000 of "big" and gives the "4 KiB" looked for in the error.
    tight.maxBytes = 4096;
    const FetchResult big = FetchUrl("file://" + dir.File("big"), tight, nullptr, nullptr);
    EXPECT_FALSE(big.ok);
    EXPECT_NE(big.error.find("larger than 4 KiB"), std::string::npos) << big.error;
    EXPECT_FALSE(FetchUrl("file://" + dir.File("absent"), QuickLimits(), nullptr, nullptr).ok);
    // a FIFO nobody writes to would block the read for ever
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const FetchResult fifo = FetchUrl("file://" + dir.File("fifo"), QuickLimits(), nullptr, nullptr);
    EXPECT_FALSE(fifo.ok);
    EXPECT_NE(fifo.error.find("is not a readable file"), std::string::npos) << fifo.error;
    // A directory exists and can be opened, yet it has no bytes to fetch, so it has to fail like
    // the absent file.
    EXPECT_FALSE(FetchUrl("file://" + dir.path(), QuickLimits(), nullptr, nullptr).ok);
}

TEST(WebFetch, CancellingEndsAStalledFetchAtOnce)
{
    LoopbackHttpServer server;
    HttpRoute silent;
    silent.kind = HttpRoute::Kind::Silent;
    server.Route("/silent", silent);
    FetchLimits patient = QuickLimits();
    // Raised far above the 1.5 s checked below, so the total time cannot be what ends the fetch.
    // The 1 s low-speed bound still applies; the cancelled flag in the result tells the two
    // endings apart.
    patient.totalTimeoutMs = 20000;
    // Shared by reference with the canceller thread and by pointer with the fetch, so it has to
    // outlive both; the join below sees to the thread.
    std::atomic<bool> cancelled{false};
    std::thread canceller([&cancelled] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancelled = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const FetchResult r = FetchUrl(server.Url("/silent"), patient, &cancelled, nullptr);
    // Joined before the checks and before the scope ends: destroying a thread that is still
    // joinable would terminate the whole test program.
    canceller.join();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_LT(SecondsSince(start), 1.5);
}

TEST(WebFetch, ResolvesAddressesAndNamesTheirLastSegment)
{
    struct Case {
        const char* base;
        const char* ref;
        const char* resolved;
    };
    // A relative reference replaces what follows the base's last slash. For "../../x.car" the base
    // folder is /mac/zips/tarvo/, two steps up leave /mac/, and the result is /mac/x.car. A
    // leading slash keeps just the scheme and host, and a full address replaces the base entirely.
    const Case cases[] = {
        {"https://h/mac/zips/tarvo/carTypes.plist", "cars/a.car", "https://h/mac/zips/tarvo/cars/a.car"},
        {"https://h/mac/zips/tarvo/carTypes.plist", "/a.car", "https://h/a.car"},
        {"https://h/mac/zips/tarvo/carTypes.plist", "../../x.car", "https://h/mac/x.car"},
        {"https://h/x/list", "http://other:8000/b.car", "http://other:8000/b.car"},
        {"file:///srv/share/mac/zips/tarvo/carTypes.plist", "racer.car", "file:///srv/share/mac/zips/tarvo/racer.car"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(ResolveUrl(c.base, c.ref, &out)) << c.ref;
        EXPECT_EQ(out, c.resolved) << c.ref;
    }
    // The first row covers three steps at once: "#top" and "?v=2" are cut off, the text after the
    // last slash is taken, and %20 becomes a space, giving "a b.car".
    const std::pair<const char*, const char*> segments[] = {
        {"https://h/x/a%20b.car?v=2#top", "a b.car"},
        {"https://h/x/", ""},
        {"https://h", ""},
        {"file:///srv/share/racer.car", "racer.car"},
        {"racer.car", "racer.car"},
    };
    for (const auto& s : segments) EXPECT_EQ(UrlLastSegment(s.first), s.second) << s.first;
    // Schemes are compared without regard to case, so the result comes back in lower case.
    EXPECT_EQ(UrlScheme("HTTPS://h/"), "https");
    EXPECT_EQ(UrlScheme("racer.car"), "");
    // A colon is enough to mark a scheme; no slashes need to follow it.
    EXPECT_EQ(UrlScheme("c:d"), "c");
}

}  // namespace
