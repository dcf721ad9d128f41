// Installing downloaded car types: the file names made from addresses, the
// addresses a catalogue may name, the check before anything is written, and
// never overwriting a file that is there.
#include "host/CarInstaller.h"

#include "support/CarFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Names in a folder, sorted because readdir promises no order. Hidden files are included, so a
// stray one would be noticed. A folder that cannot be opened gives an empty list, the same as an
// empty folder.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    for (const dirent* e = readdir(dir); e != nullptr; e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CarInstaller, FileNamesAreCleanedPlainAndEndInDotCar)
{
    // The query is dropped and the last segment is decoded before it is cleaned, so an encoded
    // slash splits the name like a real one: ..%2F..%2Fx.car leaves x.car. A leading dot goes, a
    // space becomes an underscore, and the ending comes out as a small .car whether it was .CAR or
    // missing.
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/cars/racer.car", "racer.car"},
        {"https://h/cars/Racer.CAR", "Racer.car"},
        {"https://h/../../x.car", "x.car"},
        {"https://h/cars/..%2F..%2Fx.car", "x.car"},
        {"https://h/cars/.hidden.car", "hidden.car"},
        {"https://h/cars/a%20b%C3%A9.car?v=3", "a_b.car"},
        {"https://h/cars/big-van_2", "big-van_2.car"},
        {"https://h/cars/", "Speedy_Van.car"},       // no segment: the entry's name
        {"https://h/cars/.car", "Speedy_Van.car"},
        {"https://h/cars/%00%01.car", "00_01.car"},  // curl will not decode %00: the raw text is cleaned
        {"file:///srv/share/racer.car", "racer.car"},
    };
    for (const auto& c : cases) EXPECT_EQ(CarFileNameFor(c.first, "Speedy Van"), c.second) << c.first;
    // Neither the address nor the entry's name has a usable character, so the fixed name "car" is
    // the last resort.
    EXPECT_EQ(CarFileNameFor("https://h/", "///"), "car.car");
    // The stem is cut to 100 characters before the ending is added: 100 + 4 = 104.
    EXPECT_EQ(CarFileNameFor("https://h/" + std::string(300, 'l') + ".car", "x").size(), 104u);
}

TEST(CarInstaller, ACatalogueFromTheNetworkNamesNoLocalFile)
{
    struct Case {
        const char* catalogue;
        const char* entry;
        const char* address;  // nullptr: refused
    };
    // A bare name is resolved against the catalogue's own folder. A catalogue fetched over the
    // network may point to http or https on another host, but a file address is accepted only from
    // a catalogue that is itself a local file. Otherwise a remote list could make the program read
    // the user's own files.
    const Case cases[] = {
        {"https://h/mac/zips/tarvo/carTypes.plist", "racer.car", "https://h/mac/zips/tarvo/racer.car"},
        {"https://h/mac/zips/tarvo/carTypes.plist", "http://mirror/r.car", "http://mirror/r.car"},
        {"https://h/mac/zips/tarvo/carTypes.plist", "file:///etc/passwd", nullptr},
        {"https://h/mac/zips/tarvo/carTypes.plist", "ftp://h/r.car", nullptr},
        {"file:///srv/c/carTypes.plist", "racer.car", "file:///srv/c/racer.car"},
        {"file:///srv/c/carTypes.plist", "https://h/r.car", "https://h/r.car"},
    };
    for (const Case& c : cases) {
        std::string out, error;
        const bool ok = CarAddress(c.catalogue, c.entry, &out, &error);
        EXPECT_EQ(ok, c.address != nullptr) << c.entry;
        // The address is looked at only on success; a refusal has to come with a reason instead.
        if (ok) EXPECT_EQ(out, c.address);
        else EXPECT_FALSE(error.empty());
    }
}

TEST(CarInstaller, InstallsACheckedCarUnderAFreeNameAndNeverOverwrites)
{
    TempDir cars;
    const std::vector<uint8_t> racer = CarFileBytes("Racer");
    const std::string kept = "someone's own file";
    // The wanted name is already taken by a file that is not even a car, so the installer has to
    // go by the name alone, not by what the file contains.
    cars.Write("racer.car", kept);
    const InstallResult first = InstallCarBytes(cars.path(), "https://h/racer.car", "Racer", racer);
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(first.message, "Installed Racer");
    // Numbering starts at 2, the existing file counting as the first; the next install of the same
    // car finds both names taken and gets 3.
    EXPECT_EQ(first.path, cars.File("racer-2.car"));
    EXPECT_EQ(ReadFileBytes(first.path), racer);
    const std::vector<unsigned char> untouched = ReadFileBytes(cars.File("racer.car"));
    EXPECT_EQ(std::string(untouched.begin(), untouched.end()), kept);

    // A slash at the end of the folder must not be doubled in the path that is returned.
    const InstallResult second = InstallCarBytes(cars.path() + "/", "https://h/racer.car", "Racer", racer);
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.path, cars.File("racer-3.car"));
    // The hyphen sorts before the dot, which is why racer.car comes last.
    EXPECT_EQ(Listing(cars.path()), (std::vector<std::string>{"racer-2.car", "racer-3.car", "racer.car"}));
}

TEST(CarInstaller, NamesThatClimbOutStayInTheFolder)
{
    TempDir root;
    const std::string cars = root.File("a/b/cars");  // made on first use
    const InstallResult r = InstallCarBytes(cars, "https://h/x/../../x.car", "X", CarFileBytes("X"));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.path, cars + "/x.car");
    // Followed literally from a/b/cars, this address would end up in a, which is why the two
    // parent folders are listed below.
    const InstallResult dotted = InstallCarBytes(cars, "../../x.car", "X", CarFileBytes("X"));
    ASSERT_TRUE(dotted.ok) << dotted.message;
    EXPECT_EQ(dotted.path, cars + "/x-2.car");
    EXPECT_EQ(Listing(root.File("a")), std::vector<std::string>{"b"});
    EXPECT_EQ(Listing(root.File("a/b")), std::vector<std::string>{"cars"});
}

TEST(CarInstaller, AFileThatFailsTheCheckIsNeverWritten)
{
    TempDir cars;
    std::vector<uint8_t> badSize = CarFileBytes("Broken");
    // Flipping all bits guarantees that the byte differs from its old value, whatever that was.
    badSize[56] ^= 0xFF;
    CarFileParams flagged;
    flagged.name = "Flagged";
    flagged.flags = 1;
    const std::vector<uint8_t> html = {'<', 'h', 't', 'm', 'l', '>'};
    // The folder is shared by all four inputs, the last of them empty, so a file left behind by
    // any one of them fails the listing check.
    for (const std::vector<uint8_t>& bytes : {badSize, CarFileBytes(flagged), html, std::vector<uint8_t>()}) {
        const InstallResult r = InstallCarBytes(cars.path(), "https://h/broken.car", "Broken", bytes);
        EXPECT_FALSE(r.ok);
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // message and leaves the detailed reason after it open.
        EXPECT_EQ(r.message.rfind("Not installed: Broken is not a usable car type: ", 0), 0u) << r.message;
        EXPECT_TRUE(Listing(cars.path()).empty());
    }
}

TEST(CarInstaller, AHeaderNameOtherThanTheListedOneIsSaid)
{
    TempDir cars;
    const InstallResult r = InstallCarBytes(cars.path(), "https://h/r.car", "Racer", CarFileBytes("Speedy"));
    ASSERT_TRUE(r.ok) << r.message;
    // The name in the car file's header wins over the catalogue's. The listed name is added to the
    // message only when the two differ; the earlier test, where both are Racer, expects the short
    // form.
    EXPECT_EQ(r.displayName, "Speedy");
    EXPECT_EQ(r.message, "Installed Speedy (listed as Racer)");
}

}  // namespace
