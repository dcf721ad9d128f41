// The download check's steps on a fetched catalogue: filtering against the
// user's car folder, the menu and "None", the cut names, a second check, a
// failed fetch keeping the list, and each kind of bad catalogue or entry.
#include "host/DownloadCatalogue.h"

#include "data/CarData.h"
#include "data/Catalogue.h"
#include "platform/WebFetch.h"
#include "support/CarFixture.h"
#include "support/PlistFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds by hand the result of a fetch that succeeded, so these tests need no server. finalUrl is
// filled in because the check hands it on as catalogueUrl, which the first test compares.
FetchResult Fetched(const std::string& text)
{
    FetchResult r;
    r.ok = true;
    r.body.assign(text.begin(), text.end());
    r.finalUrl = "https://h/mac/zips/tarvo/carTypes.plist";
    return r;
}

// Sets nothing but the error text. With the other fields at their defaults the check reports a
// failed connection; HttpError and TooSlow below add the field that tells their kind of failure
// apart.
FetchResult Failed()
{
    FetchResult r;
    r.error = "Connection refused";
    return r;
}

std::vector<std::string> Urls(const DownloadCatalogue& d)
{
    std::vector<std::string> out;
    for (uint32_t k = 0; k < d.numDownloads; ++k) out.emplace_back(d.downloadData[k].url);
    return out;
}

using Names = std::vector<std::string>;

class DownloadCatalogueTest : public ::testing::Test {
protected:
    TempDir resources;
    TempDir cars;
    // Owns the catalogue whose raw pointer World() returns; the pointer is good until the next
    // World() call replaces it.
    std::unique_ptr<CATALOGUE> world;
    DownloadCatalogue d;

    void SetUp() override
    {
        resources.Write("bundled.car", CarFileBytes("Bundled"));
        cars.Write("mine.car", CarFileBytes("Racer"));
    }

    // Builds a fresh catalogue from the two folders on disk, the bundled types through dataPath
    // and the user's through dataPath2. A failed build is an EXPECT because gtest's ASSERT macros
    // work only in functions that return void.
    CATALOGUE* World()
    {
        world = std::make_unique<CATALOGUE>();
        std::snprintf(world->dataPath, sizeof world->dataPath, "%s/", resources.path().c_str());
        std::snprintf(world->dataPath2, sizeof world->dataPath2, "%s/", cars.path().c_str());
        EXPECT_TRUE(world->BuildDataList());
        return world.get();
    }

    void Check(const std::string& text, CATALOGUE* w) { CheckFetchedCatalogue(&d, Fetched(text), w); }
};

TEST_F(DownloadCatalogueTest, InstalledCarTypesAreLeftOut)
{
    // The installed Racer lies in mine.car while the entry points at racer.car, so the match is
    // made on the name inside the car file, not on the file name.
    Check("(\"Racer;https://h/racer.car\", \"Truck;https://h/truck.car\")", World());
    EXPECT_EQ(d.numDownloads, 1u);
    EXPECT_EQ(d.menu.items, Names{"Truck"});
    EXPECT_TRUE(d.menu.enabled);
    EXPECT_EQ(Urls(d), Names{"https://h/truck.car"});
    EXPECT_EQ(d.status, "");
    EXPECT_EQ(d.catalogueUrl, "https://h/mac/zips/tarvo/carTypes.plist");
}

TEST_F(DownloadCatalogueTest, AllInstalledOrAnEmptyArrayShowsNoneDisabled)
{
    // The first text is emptied by the filter, the other two hold no entry to begin with, and all
    // three must end in the same disabled menu.
    for (const char* text : {"(\"Racer;https://h/racer.car\")", "()", "(\n)\n"}) {
        Check(text, World());
        EXPECT_EQ(d.numDownloads, 0u) << text;
        EXPECT_EQ(d.menu.items, Names{"None"}) << text;
        EXPECT_FALSE(d.menu.enabled) << text;
    }
}

TEST_F(DownloadCatalogueTest, NothingIsFilteredWithoutAWorldOrWithAnEmptyCatalogue)
{
    const char* const text = "(\"Racer;r.car\", \"Truck;t.car\", \"Bundled;b.car\")";
    Check(text, nullptr);
    EXPECT_EQ(d.menu.items, (Names{"Racer", "Truck", "Bundled"}));
    CATALOGUE empty;  // no set-up: its catalogue is empty
    Check(text, &empty);
    EXPECT_EQ(d.numDownloads, 3u);
    // only the user's folder counts as installed: a bundled type is offered
    Check(text, World());
    EXPECT_EQ(d.menu.items, (Names{"Truck", "Bundled"}));
}

TEST_F(DownloadCatalogueTest, NamesAreCutTo39CharactersAndAddressesTo511)
{
    // The name is 1 + 49 = 50 characters and the address 10 + 590 = 600, so both run past their
    // limits of 39 and 511.
    const std::string name50 = "A" + std::string(49, 'n');
    const std::string url600 = "https://h/" + std::string(590, 'u');
    // a two-byte character across the cut is left out whole
    const std::string accented = std::string(38, 'e') + "\xC3\xA9" + "tail";
    Check("(\"" + name50 + ";" + url600 + "\", \"" + accented + ";x.car\")", World());
    ASSERT_EQ(d.numDownloads, 2u);
    EXPECT_EQ(std::string(d.downloadData[0].name), name50.substr(0, 39));
    EXPECT_EQ(std::string(d.downloadData[0].url), url600.substr(0, 511));
    // The 38 letters fill bytes 0 to 37 and the accented one would need bytes 38 and 39. Only byte
    // 38 is left below the limit of 39, so the name ends at 38 bytes instead of with half a
    // character.
    EXPECT_EQ(std::string(d.downloadData[1].name), std::string(38, 'e'));
    EXPECT_EQ(d.menu.items[0].size(), 39u);
}

TEST_F(DownloadCatalogueTest, ASecondCheckReplacesTheItems)
{
    Check("(\"Truck;t.car\", \"Van;v.car\")", World());
    EXPECT_EQ(d.menu.items, (Names{"Truck", "Van"}));
    // Picks Van, the second item. The next list has a single item, so a selection kept at 1 would
    // point past its end; the check has to set it back to 0.
    d.menu.selected = 1;
    Check("(\"Bus;b.car\")", World());
    EXPECT_EQ(d.menu.items, Names{"Bus"});
    EXPECT_EQ(d.menu.selected, 0);
    EXPECT_EQ(d.numDownloads, 1u);
}

FetchResult HttpError(long status)
{
    FetchResult r;
    r.status = status;
    r.error = "the server answered " + std::to_string(status) + " for http://h/carTypes.plist";
    return r;
}

FetchResult TooSlow()
{
    FetchResult r;
    r.tooSlow = true;
    r.error = "the server sent too little for 10 s";
    return r;
}

TEST_F(DownloadCatalogueTest, AFailedFetchOrAnUnreadableCatalogueKeepsThePreviousList)
{
    // This list is fetched once, before the loop. The cases all run on the same d, so one that
    // cleared the list would also fail those after it.
    Check("(\"Truck;t.car\")", World());
    struct Case {
        FetchResult fetched;
        const char* status;
        const char* detail;
    };
    // The first three fail in the fetch itself; the others arrive with ok set and fail in the
    // reading. The status is compared whole, the detail only by a part of it.
    const Case cases[] = {
        {Failed(), "Error! Could not connect to the server!", "Connection refused"},
        {HttpError(404), "Error! The server has no catalogue there.", "the server answered 404"},
        {TooSlow(), "Error! The server did not answer in time.", "sent too little"},
        {Fetched("<html><body>Welcome</body></html>"), "Error! The catalogue cannot be read.",
         "the server sent a web page (HTML), not a car catalogue"},
        {Fetched("  <!DOCTYPE HTML><p>Sign in"), "Error! The catalogue cannot be read.", "a web page (HTML)"},
        {Fetched("{ Racer = r.car; }"), "Error! The catalogue cannot be read.", "a dictionary, not an array"},
        {Fetched("\"Racer;r.car\""), "Error! The catalogue cannot be read.", "a string, not an array"},
        {Fetched("<?xml version=\"1.0\"?><plist><array><string>a"), "Error! The catalogue cannot be read.",
         "not a valid XML"},
    };
    for (const Case& c : cases) {
        CheckFetchedCatalogue(&d, c.fetched, World());
        EXPECT_EQ(d.status, c.status);
        EXPECT_NE(d.detail.find(c.detail), std::string::npos) << d.detail;
        EXPECT_EQ(d.menu.items, Names{"Truck"});
        EXPECT_EQ(d.numDownloads, 1u);
        EXPECT_EQ(Urls(d), Names{"t.car"});
    }
}

TEST_F(DownloadCatalogueTest, EntriesWithoutANameAndAnAddressAreLeftOutAndCounted)
{
    // Of the seven items Truck and Odd stay. JustAName and 12 have no ";", ";nameless.car" has an
    // empty name and "Addressless;" an empty address, which makes the four; the nested (a, b) is
    // the one that is not text.
    Check("( \"Truck;t.car\", \"JustAName\", 12, \";nameless.car\", \"Addressless;\", (a, b),"
          "  \"Odd;https://h/a;b.car\" )",
          World());
    EXPECT_EQ(d.menu.items, (Names{"Truck", "Odd"}));
    // the address is everything after the first ";"
    EXPECT_EQ(Urls(d), (Names{"t.car", "https://h/a;b.car"}));
    EXPECT_EQ(d.status, "Some catalogue entries were left out.");
    // the text form has no numbers: 12 is a string without ";"
    EXPECT_EQ(d.detail, "4 entries have no \"name;address\"; 1 entry is not text");

    // an address the install would refuse (a file of this computer named by
    // the server) is not offered in the window's menu either
    Check("( \"Truck;t.car\", \"Local;file:///etc/passwd\", \"Van;https://h/v.car\" )", World());
    EXPECT_EQ(d.menu.items, (Names{"Truck", "Van"}));
    EXPECT_EQ(d.status, "Some catalogue entries were left out.");
    EXPECT_EQ(d.detail, "1 entry has an address Tarvo does not fetch");
}

TEST_F(DownloadCatalogueTest, ACatalogueIsCutToItsFirstTenThousandItems)
{
    // tiny items, one without an address among the first and one past the cut
    const auto catalogue = [](size_t items) {
        // Gives exactly the asked number of items: NoAddress, then C1 to C(items - 2), then Last.
        std::string text = "(\"NoAddress\"";
        for (size_t k = 1; k < items - 1; ++k) text += ", \"C" + std::to_string(k) + ";c.car\"";
        return text + ", \"Last\")";
    };
    struct Case {
        size_t items;
        uint32_t entries;
        const char* status;
        const char* detail;
    };
    // With 10000 items nothing is cut: NoAddress and Last are left out and 9998 remain. With 10003
    // the first 10000 are NoAddress and C1 to C9999, so 9999 remain; C10000, C10001 and Last are
    // the 3 not read, and Last is therefore not counted as lacking an address.
    const Case cases[] = {
        {10000, 9998, "Some catalogue entries were left out.", "2 entries have no \"name;address\""},
        {10003, 9999, "The catalogue was cut to its first 10000 entries.",
         "3 more were not read; 1 entry has no \"name;address\""},
    };
    for (const Case& c : cases) {
        Check(catalogue(c.items), nullptr);
        EXPECT_EQ(d.numDownloads, c.entries) << c.items;
        EXPECT_EQ(d.menu.items.size(), c.entries);
        EXPECT_EQ(d.menu.items.back(), "C" + std::to_string(c.entries));
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.detail, c.detail);
    }
}

TEST_F(DownloadCatalogueTest, TheThreeFormsGiveTheSameList)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                            "<string>Racer;r.car</string><string>Truck;t.car</string></array></plist>";
    Check(xml, World());
    EXPECT_EQ(d.menu.items, Names{"Truck"});
    const std::string bin = BinaryPlistOfStrings({"Racer;r.car", "Truck;t.car"});
    Check(bin, World());
    EXPECT_EQ(d.status, "") << d.detail;
    EXPECT_EQ(d.menu.items, Names{"Truck"});
}

TEST_F(DownloadCatalogueTest, RemovingAnInstalledEntryRefillsTheMenu)
{
    Check("(\"Truck;t.car\", \"Van;v.car\")", nullptr);
    // Removing index 0 moves Van down to it, so the same index takes the next entry in the second
    // call.
    RemoveDownload(&d, 0);
    EXPECT_EQ(d.menu.items, Names{"Van"});
    EXPECT_EQ(Urls(d), Names{"v.car"});
    RemoveDownload(&d, 0);
    EXPECT_EQ(d.menu.items, Names{"None"});
    EXPECT_FALSE(d.menu.enabled);
    RemoveDownload(&d, 0);  // nothing left: nothing happens
    EXPECT_EQ(d.numDownloads, 0u);
}

TEST(DownloadCatalogueUrl, TheCataloguePathFollowsTheWebHost)
{
    // An empty host gives an empty address rather than a bare path. Slashes at the end of the host
    // are dropped, here two of them, while the host's own path "/x" stays.
    EXPECT_EQ(CatalogueUrl(""), "");
    EXPECT_EQ(CatalogueUrl("https://cars.example.org"), "https://cars.example.org/mac/zips/tarvo/carTypes.plist");
    EXPECT_EQ(CatalogueUrl("http://h:8000/x//"), "http://h:8000/x/mac/zips/tarvo/carTypes.plist");
    EXPECT_EQ(CatalogueUrl("file:///srv/share"), "file:///srv/share/mac/zips/tarvo/carTypes.plist");
}

}  // namespace
