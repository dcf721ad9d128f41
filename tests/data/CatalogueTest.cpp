// The catalogue of installed car types: which files of the two car folders
// are listed and in what order, the selection string, the installed-name
// check, the messages, and the listing printed for --list-cars.
#include "data/CarData.h"
#include "data/CarFile.h"
#include "data/Catalogue.h"
#include "host/WorldReport.h"
#include "support/CarFixture.h"
#include "support/TestSupport.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The display name is set here and the file name on disk separately by each Write, so a test can
// tell which of the two a lookup or a listing line uses.
std::vector<uint8_t> Car(const std::string& name) { return CarFileBytes(name); }

// Takes the bytes by value, so the caller's copy stays intact. Flipping all bits of byte 56 is
// certain to change it whatever it held, which storing a fixed byte would not be. ListCars is
// expected to name the result "size check".
std::vector<uint8_t> WithBadSizeCheck(std::vector<uint8_t> bytes)
{
    bytes[56] ^= 0xFF;
    return bytes;
}

// Sets the two folders and nothing else; the caller still has to run BuildDataList. Both paths get
// a closing "/" because folder and file name are joined as they stand. Without a second folder the
// path names one that does not exist, so those tests also cover a missing user folder.
std::unique_ptr<CATALOGUE> Catalogue(const TempDir& first, const TempDir* second = nullptr)
{
    auto world = std::make_unique<CATALOGUE>();
    std::snprintf(world->dataPath, sizeof world->dataPath, "%s/", first.path().c_str());
    std::snprintf(world->dataPath2, sizeof world->dataPath2, "%s/",
                  second != nullptr ? second->path().c_str() : "/nonexistent-tarvo");
    return world;
}

// Keeps the list's own order. Within one folder that order is whatever the directory yields, so an
// unsorted comparison holds only where each folder contributes a single listed file.
std::vector<std::string> FileNames(const CATALOGUE& world)
{
    std::vector<std::string> names;
    for (int e = 0; e < world.numData; ++e) names.push_back(world.dataList[e].fileName);
    return names;
}

// Each file but a.car breaks one rule: b.CAR the case of the extension, c.car the size check,
// notes.txt the extension, d.car the flags.
TEST(Catalogue, OnlyValidFilesEndingExactlyInDotCarAreListed)
{
    TempDir dir;
    dir.Write("a.car", Car("Alpha"));
    dir.Write("b.CAR", Car("Bravo"));
    dir.Write("c.car", WithBadSizeCheck(Car("Charlie")));
    dir.Write("notes.txt", std::string("not a car"));
    CarFileParams flagged;
    flagged.name = "Delta";
    // Bit 0 of the flags keeps a file out of the catalogue, though the file is otherwise well
    // formed.
    flagged.flags = 1;
    dir.Write("d.car", CarFileBytes(flagged));
    auto world = Catalogue(dir);

    ASSERT_TRUE(world->BuildDataList());
    ASSERT_EQ(world->numData, 1);
    EXPECT_STREQ(world->dataList[0].fileName, "a.car");
    EXPECT_STREQ(world->dataList[0].name, "Alpha");
    EXPECT_EQ(std::string(world->dataList[0].folder), dir.path() + "/");
    // Listing fills in the names and folder but does not load the car; that waits for LoadData.
    EXPECT_FALSE(world->dataList[0].loaded);
    // c.car and d.car also end in ".car", so a count of 1 shows that CountFiles applies the
    // validity checks too and not just the extension.
    EXPECT_EQ(CountFiles(world->dataPath, world->dataPath2, ".car"), 1);
}

// The count and the listing treat a bare ".car" differently, and the count decides. At 0 the build
// fails although the file is valid; with e.car added the count is 1, so one entry is kept although
// two names would pass.
TEST(Catalogue, ANameOfOnlyTheExtensionIsListedButNotCounted)
{
    TempDir dir;
    dir.Write(".car", Car("Dot"));
    EXPECT_EQ(CountFiles((dir.path() + "/").c_str(), "/nonexistent-tarvo/", ".car"), 0);
    auto alone = Catalogue(dir);
    EXPECT_FALSE(alone->BuildDataList());

    dir.Write("e.car", Car("Echo"));
    auto world = Catalogue(dir);
    ASSERT_TRUE(world->BuildDataList());
    ASSERT_EQ(world->numData, 1);  // whichever the directory yields first
    const std::string listed = world->dataList[0].fileName;
    EXPECT_TRUE(listed == ".car" || listed == "e.car") << listed;
}

// The resource folder's entries take the lower indexes, so r.car is 0 and u.car is 1.
// DataFileExists goes by display name, FindData by file name.
TEST(Catalogue, TheResourceFolderComesFirstAndTheUserFolderIsOptional)
{
    TempDir resources, user;
    resources.Write("r.car", Car("Resource"));
    user.Write("u.car", Car("User"));
    auto world = Catalogue(resources, &user);
    ASSERT_TRUE(world->BuildDataList());
    EXPECT_EQ(FileNames(*world), (std::vector<std::string>{"r.car", "u.car"}));

    EXPECT_TRUE(world->DataFileExists("User"));
    EXPECT_FALSE(world->DataFileExists("Resource"));  // only the user's folder is searched
    // A prefix of an installed name is no match: the whole name is compared.
    EXPECT_FALSE(world->DataFileExists("Use"));
    EXPECT_EQ(world->FindData("u.car"), 1);
    // -1 stands for not found, since 0 is a valid index.
    EXPECT_EQ(world->FindData("x.car"), -1);
}

// Listing reads each folder once and opens each car file once, the refused
// ones included; the display names come from that one open.
TEST(Catalogue, EachFileIsOpenedOnceWhileListing)
{
    TempDir resources, user;
    resources.Write("a.car", Car("Alpha"));
    resources.Write("b.car", WithBadSizeCheck(Car("Bravo")));
    user.Write("c.car", Car("Charlie"));
    // Created after the files are written and before the build, so that the counts cover the
    // listing alone.
    OpenCounter resourceOpens(resources.path()), userOpens(user.path());
    auto world = Catalogue(resources, &user);
    ASSERT_TRUE(world->BuildDataList());
    ASSERT_EQ(FileNames(*world), (std::vector<std::string>{"a.car", "c.car"}));
    EXPECT_STREQ(world->dataList[0].name, "Alpha");
    EXPECT_STREQ(world->dataList[1].name, "Charlie");
    EXPECT_EQ(resourceOpens.Opens("a.car"), 1);
    // A refused file must not be opened a second time, for instance to find out why it was
    // refused.
    EXPECT_EQ(resourceOpens.Opens("b.car"), 1);
    EXPECT_EQ(userOpens.Opens("c.car"), 1);
}

TEST(Catalogue, NoFilesFailsWithItsMessage)
{
    TempDir empty;
    auto world = Catalogue(empty);
    // With nothing to list the build returns false and leaves a zero count and a null list, so a
    // caller has to check the result before it indexes dataList.
    EXPECT_FALSE(world->BuildDataList());
    EXPECT_EQ(world->numData, 0);
    EXPECT_EQ(world->dataList, nullptr);
}

TEST(Catalogue, APathTooLongForItsBufferIsSkippedNotOverrun)
{
    TempDir dir;
    dir.Write("a.car", Car("Alpha"));
    auto world = Catalogue(dir);
    // A folder text that fills the whole buffer leaves no room for any name.
    std::memset(world->dataPath2, 'x', sizeof world->dataPath2 - 1);
    // The leading "/" makes the filler an absolute path, so it cannot name something below the
    // working directory.
    world->dataPath2[0] = '/';
    // A folder whose path cannot be joined is passed over; the build still succeeds with the first
    // folder's a.car.
    ASSERT_TRUE(world->BuildDataList());
    EXPECT_EQ(world->numData, 1);

    char out[16] = {};
    // 12 characters of folder and 7 of name need 20 bytes with the terminator, more than the 16
    // there are. A failed join must leave an empty string, not a shortened path that could name
    // another file. The next join needs 8 + 5 + 1 = 14 and fits.
    EXPECT_FALSE(JoinPath(out, sizeof out, "/0123456789/", "abc.car"));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(JoinPath(out, sizeof out, "/012345/", "a.car"));
    EXPECT_STREQ(out, "/012345/a.car");
}

TEST(Catalogue, BuildingAgainReplacesTheListAndSelection)
{
    TempDir dir;
    dir.Write("a.car", Car("Alpha"));
    dir.Write("b.car", Car("Bravo"));
    auto world = Catalogue(dir);
    ASSERT_TRUE(world->BuildDataList());
    // The length 9 is the 8 characters plus the terminator. Switching a.car off leaves b.car as
    // the one selected type.
    ASSERT_TRUE(world->FindDataSelection("a.car###", 9));
    ASSERT_EQ(world->numSelection, 1);
    ASSERT_TRUE(world->BuildDataList());
    EXPECT_EQ(world->numData, 2);
    EXPECT_EQ(world->selection, nullptr);
    EXPECT_EQ(world->numSelection, 0);
    // A rebuild forgets the earlier choice: a.car is selected again, and the selection array stays
    // null until FindDataSelection runs.
    EXPECT_TRUE(world->dataList[0].selected && world->dataList[1].selected);
    world->CleanupDataList();
    // Cleaning up twice must be harmless, so the first call has to reset the pointers it frees.
    world->CleanupDataList();
    EXPECT_EQ(world->dataList, nullptr);
}

TEST(Catalogue, SelectionStringsSwitchTypesOff)
{
    TempDir dir;
    dir.Write("a.car", Car("Alpha"));
    dir.Write("b.car", Car("Bravo"));
    dir.Write("c.car", Car("Charlie"));
    const std::string longName(300, 'q');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> allowed;
    };
    // Each name counts only once its closing "#" is read, and an empty name ends the list. In
    // "a.car##b.car#" a.car is switched off, the second "#" closes an empty name and b.car is not
    // reached, leaving b and c. If everything would be off, all types come back, so the selection
    // does not end up empty.
    const Case cases[] = {
        {"two switched off", "a.car#b.car###", {"c.car"}},
        {"nothing switched off", "##", {"a.car", "b.car", "c.car"}},
        {"empty text", "", {"a.car", "b.car", "c.car"}},
        {"a name without its #", "a.car", {"a.car", "b.car", "c.car"}},
        {"every type off re-enables all", "a.car#b.car#c.car##", {"a.car", "b.car", "c.car"}},
        {"the list ends at the empty name", "a.car##b.car#", {"b.car", "c.car"}},
        {"unknown names are ignored", "zz.car#c.car##", {"a.car", "b.car"}},
        {"an over-long name is dropped whole", longName + "#b.car##", {"a.car", "c.car"}},
        {"a name must match exactly", "a.ca#b.carx##", {"a.car", "b.car", "c.car"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh catalogue for each case keeps one case's switched-off types out of the next.
        auto world = Catalogue(dir);
        ASSERT_TRUE(world->BuildDataList());
        // The stored string's size counts its terminator.
        ASSERT_TRUE(world->FindDataSelection(c.text.c_str(), static_cast<int>(c.text.size() + 1)));
        std::vector<std::string> allowed;
        for (int i = 0; i < world->numSelection; ++i) allowed.push_back(world->dataList[world->selection[i]].fileName);
        // The directory may yield the files in any order, so names are sorted before comparing.
        // The unsorted selection is checked separately: its indexes must rise, which also rules
        // out duplicates.
        std::vector<std::string> sortedAllowed = allowed;
        std::sort(sortedAllowed.begin(), sortedAllowed.end());
        EXPECT_EQ(sortedAllowed, c.allowed);
        for (int i = 1; i < world->numSelection; ++i) EXPECT_LT(world->selection[i - 1], world->selection[i]);
        for (int e = 0; e < world->numData; ++e) {
            const bool isAllowed =
                std::find(allowed.begin(), allowed.end(), world->dataList[e].fileName) != allowed.end();
            // The flag on each entry and the index array record the same choice and must agree.
            EXPECT_EQ(world->dataList[e].selected, isAllowed);
        }
    }
    // A null string or a length of 0 switches nothing off.
    auto world = Catalogue(dir);
    ASSERT_TRUE(world->BuildDataList());
    ASSERT_TRUE(world->FindDataSelection(nullptr, 40));
    EXPECT_EQ(world->numSelection, 3);
    // The length wins over the text: this string would switch a.car off if it were read.
    ASSERT_TRUE(world->FindDataSelection("a.car###", 0));
    EXPECT_EQ(world->numSelection, 3);
}

// Four pixels of three bytes each, matching the 2, 2 and 24 bits passed to WriteTga.
struct TgaPaint {
    uint8_t pixels[2 * 2 * 3];
};

// Runs ListCars on a memory stream and returns what it printed; the exit status comes back through
// the pointer.
std::string ListOf(const std::string& first, const std::string& second, const char* selection, int* status)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* const out = open_memstream(&text, &size);
    *status = ListCars(first.c_str(), second.c_str(), selection, out);
    // The stream sets text and size reliably only when flushed or closed, so this must come before
    // they are read. The buffer then belongs to the caller and is released with free.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(ListCars, PrintsTheCatalogueAndWhyFilesWereLeftOut)
{
    TempDir resources, user;
    resources.Write("a.car", Car("Alpha"));
    resources.Write("b.CAR", Car("Bravo"));
    resources.Write("c.car", WithBadSizeCheck(Car("Charlie")));
    std::vector<uint8_t> wrongMagic = Car("Delta");
    wrongMagic[40] = 'X';
    user.Write("d.car", wrongMagic);
    CarFileParams flagged;
    flagged.name = "Foxtrot";
    flagged.flags = 1;
    user.Write("f.car", CarFileBytes(flagged));
    std::vector<uint8_t> badTable = Car("Golf");
    badTable[60] = 0xF0;  // lump table offset far beyond the end
    badTable[61] = 0xFF;
    badTable[62] = 0xFF;
    user.Write("g.car", badTable);
    user.Write("h.car", std::string("short"));
    user.Write("e.car", Car("Echo"));
    // a container that passes, with a model of 11 joints: listed, and marked
    Ms3dModelOut shortSkeleton;
    // One joint short of the twelve a car model needs.
    for (int j = 0; j < 11; ++j) {
        Ms3dJointOut joint;
        joint.name = "j" + std::to_string(j);
        shortSkeleton.joints.push_back(joint);
    }
    CarFileParams shortParams;
    shortParams.name = "India";
    const TgaPaint paint = {};
    // The model has to be lump 0 and paints follow it, so the container itself is in order and the
    // refusal comes from the joint count alone.
    user.Write("i.car", WriteCarFile(shortParams, {{WriteMs3d(shortSkeleton), 0, 0},
                                                   {WriteTga(paint.pixels, 2, 2, 24, false), 1, 0}}));
    // a sound model whose only paint cannot be decoded (16-bit pixels): listed, and marked
    std::vector<uint8_t> badPaint = WriteTga(paint.pixels, 2, 2, 24, false);
    badPaint[16] = 16;
    CarFileParams paintParams;
    paintParams.name = "Juliett";
    user.Write("j.car", WriteCarFile(paintParams, {{CarModelBytes(), 0, 0}, {badPaint, 1, 0}}));

    int status = -1;
    const std::string listing =
        ListOf(resources.path() + "/", user.path() + "/", "e.car##", &status);
    // Files left out or refused do not make the listing fail; the status is 0 as long as there are
    // car types to list.
    EXPECT_EQ(status, 0);
    EXPECT_NE(listing.find("Alpha\ta.car\t" + resources.path() + "/\tallowed\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Echo\te.car\t" + user.path() + "/\tswitched off\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("India\ti.car\t" + user.path() + "/\trefused: lump 0: the model has 11 joints"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("Juliett\tj.car\t" + user.path() + "/\trefused: lump 1: TGA paint cannot be decoded"),
              std::string::npos)
        << listing;
    const struct {
        const char* file;
        const char* reason;
    } leftOut[] = {{"b.CAR", "extension"}, {"c.car", "size check"}, {"d.car", "magic"},
                   {"f.car", "flags bit 0"}, {"g.car", "lump table"}, {"h.car", "header"}};
    for (const auto& l : leftOut) {
        // A left-out file's name is followed by a colon, a listed one's by a tab, so this finds
        // only the left-out line.
        const size_t at = listing.find(std::string(l.file) + ": ");
        ASSERT_NE(at, std::string::npos) << l.file << "\n" << listing;
        // Cut at the newline, so that a reason printed for a neighbouring file cannot satisfy the
        // check.
        const std::string line = listing.substr(at, listing.find('\n', at) - at);
        EXPECT_NE(line.find(l.reason), std::string::npos) << line;
    }

    TempDir empty;
    const std::string none = ListOf(empty.path() + "/", empty.path() + "/", nullptr, &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(none.find("no car types"), std::string::npos) << none;
}

}  // namespace

// A file the catalogue's reader refuses is said in that reader's own words,
// whole: the listing does not guess a reason of its own.
TEST(ListCars, AFileLeftOutIsSaidInItsReadersOwnWords)
{
    TempDir resources, user;
    resources.Write("a.car", Car("Alpha"));
    std::vector<uint8_t> cut = Car("Cut");
    // Seven bytes off the end leave the header whole, so the file fails on its length against the
    // size check, not on a short header.
    cut.resize(cut.size() - 7);
    const std::string path = user.Write("cut.car", cut);
    DATAFILE reader;
    // The expected text is taken from the reader itself, so the listing is held to the reader's
    // wording even if that wording changes.
    const Failure refused = reader.OpenFile(path.c_str());
    ASSERT_TRUE(refused.failed());
    int status = -1;
    const std::string listing = ListOf(resources.path() + "/", user.path() + "/", "", &status);
    EXPECT_NE(listing.find("left out: " + path + ": " + refused.why() + "\n"), std::string::npos) << listing;
    EXPECT_EQ(refused.why().rfind("size check 0x", 0), 0u) << refused.why();
}

// What a user's car folder can hold besides car files: a FIFO and a folder
// under car names, names with tabs and newlines, and a name holding the
// selection's '#'. The catalogue never blocks on the FIFO, lists only what can
// be switched off, and the listing keeps one line per car.
TEST(ListCars, OddEntriesOfACarFolderAreSaidForWhatTheyAre)
{
    TempDir resources, user;
    resources.Write("a.car", Car("Alpha"));
    // Tabs separate the listing's fields and newlines its lines, so either one inside a name would
    // split an entry unless it is escaped.
    user.Write("tab\there.car", Car("Tab\tName"));
    user.Write("new\nline.car", Car("Newline"));
    user.Write("x#y.car", Car("Hash"));
    user.Write("y.car", Car("Yankee"));
    ASSERT_EQ(mkfifo(user.File("pipe.car").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(user.File("folder.car").c_str(), 0700), 0);

    auto world = Catalogue(resources, &user);
    // a FIFO opened for reading without a writer would wait here for ever
    ASSERT_TRUE(world->BuildDataList());
    std::vector<std::string> listed;
    for (int e = 0; e < world->numData; ++e) listed.push_back(world->dataList[e].fileName);
    std::sort(listed.begin(), listed.end());
    // x#y.car is not listed: switched off in the settings window it would be
    // stored as "x#y.car#", which switches off y.car instead
    EXPECT_EQ(listed, (std::vector<std::string>{"a.car", "new\nline.car", "tab\there.car", "y.car"}));

    int status = -1;
    const std::string listing = ListOf(resources.path() + "/", user.path() + "/", "", &status);
    EXPECT_EQ(status, 0);
    const std::string u = user.path() + "/";
    // The doubled backslashes expect a backslash and a letter in the output in place of the raw
    // character. Car lines must end right after their state; for left-out lines only the start is
    // compared, so more text may follow.
    for (const std::string& line : {
             "Tab\\tName\ttab\\there.car\t" + u + "\tallowed",
             "Newline\tnew\\nline.car\t" + u + "\tallowed",
             "left out: " + u + "pipe.car: is not a regular file (a FIFO)",
             "left out: " + u + "folder.car: is a folder",
             "left out: " + u + "x#y.car: its name holds '#'",
         })
        EXPECT_NE(listing.find(line + (line.rfind("left", 0) == 0 ? "" : "\n")), std::string::npos) << line << "\n"
                                                                                                      << listing;
    // one line per car and per file left out: a, y, the two odd names, and three left out
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 7) << listing;
}
