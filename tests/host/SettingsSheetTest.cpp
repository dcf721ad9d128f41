// The settings window's logic: the stored car selection for each row state,
// Defaults followed by Cancel, Save writing every key, the reading with the
// version reset, and the folder listing of the folder browser.
#include "data/CarData.h"
#include "host/SettingsSheet.h"
#include "platform/SettingsStore.h"
#include "support/CarFixture.h"
#include "support/TestSupport.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class SettingsSheetTest : public ::testing::Test {
protected:
    TempDir resources;
    TempDir cars;
    TempDir config;
    std::unique_ptr<SettingsStore> store;
    SettingsSheet sheet;

    void SetUp() override
    {
        resources.Write("a.car", CarFileBytes("Alpha"));
        resources.Write("b.car", CarFileBytes("Bravo"));
        resources.Write("c.car", CarFileBytes("Charlie"));
        store = std::make_unique<SettingsStore>(config.File("settings.toml"));
        sheet.resourceFolder = resources.path() + "/";
        sheet.defaultCarFolder = cars.path() + "/";
    }

    // A store of the current version with the given selection, read into the sheet.
    void Read(const std::string& selection)
    {
        store->SetString("version", "1.0.1a");
        store->SetString("CarSelection", selection);
        std::string warning;
        ReadSheet(store.get(), &sheet, &warning);
        ASSERT_TRUE(warning.empty()) << warning;
        ASSERT_NE(sheet.world, nullptr);
        ASSERT_EQ(sheet.rowCount, 3);
    }

    int Row(const char* fileName) const
    {
        for (int e = 0; e < sheet.rowCount; ++e)
            if (std::strcmp(sheet.world->dataList[e].fileName, fileName) == 0) return e;
        return -1;
    }

    // The file as a fresh store reads it back.
    SettingsStore Saved() const
    {
        SettingsStore saved(store->path());
        EXPECT_TRUE(saved.Load(nullptr));
        return saved;
    }
};

TEST_F(SettingsSheetTest, RowsFollowTheStoredSelection)
{
    Read("c.car###");
    EXPECT_TRUE(sheet.rows[Row("a.car")]);
    EXPECT_TRUE(sheet.rows[Row("b.car")]);
    EXPECT_FALSE(sheet.rows[Row("c.car")]);
}

TEST_F(SettingsSheetTest, SelectionTextForEachRowState)
{
    struct Case {
        const char* what;
        bool a, b, c;
        const char* stored;
    } const cases[] = {
        {"only b deselected", true, false, true, "b.car###"},
        {"a and c deselected", false, true, false, nullptr},  // in the catalogue's order
        {"all selected", true, true, true, "##"},
    };
    for (const Case& test : cases) {
        Read("");
        sheet.rows[Row("a.car")] = test.a;
        sheet.rows[Row("b.car")] = test.b;
        sheet.rows[Row("c.car")] = test.c;
        std::string error;
        ASSERT_TRUE(SaveSheet(&sheet, store.get(), &error)) << error;
        const std::string expected = test.stored != nullptr         ? test.stored
                                     : Row("a.car") < Row("c.car") ? "a.car#c.car###"
                                                                   : "c.car#a.car###";
        EXPECT_EQ(Saved().GetString("CarSelection"), expected) << test.what;
        // the catalogue's own flags follow the rows
        EXPECT_EQ(sheet.world->dataList[Row("b.car")].selected, test.b) << test.what;
    }
}

TEST_F(SettingsSheetTest, NoRowSelectedStoresTwoHashesAndKeepsTheFlags)
{
    Read("b.car###");
    SelectAllRows(&sheet, false);
    std::string error;
    ASSERT_TRUE(SaveSheet(&sheet, store.get(), &error)) << error;
    EXPECT_EQ(Saved().GetString("CarSelection"), "##");
    EXPECT_TRUE(sheet.world->dataList[Row("a.car")].selected);
    EXPECT_FALSE(sheet.world->dataList[Row("b.car")].selected);
}

TEST_F(SettingsSheetTest, WithoutACatalogueTheSelectionIsTwoHashes)
{
    store->SetString("version", "1.0.1a");
    store->SetString("CarSelection", "a.car###");
    sheet.resourceFolder = resources.File("missing") + "/";
    sheet.defaultCarFolder = cars.File("missing") + "/";
    std::string warning;
    ReadSheet(store.get(), &sheet, &warning);
    EXPECT_EQ(sheet.rowCount, 0);
    EXPECT_EQ(StoreSelection(nullptr, nullptr), "##");
    std::string error;
    ASSERT_TRUE(SaveSheet(&sheet, store.get(), &error)) << error;
    EXPECT_EQ(Saved().GetString("CarSelection"), "##");
}

TEST_F(SettingsSheetTest, DefaultsThenCancelStoresNothing)
{
    store->SetString("BGPath", "/pictures/mine");
    store->SetInteger("NumCars", 2);
    store->SetBool("TileBG", false);
    Read("a.car###");
    std::string error;
    ASSERT_TRUE(store->Synchronize(&error)) << error;
    const std::vector<unsigned char> before = ReadFileBytes(store->path());

    SheetDefaults(&sheet);
    // Cancel is nothing more than closing the window
    EXPECT_EQ(ReadFileBytes(store->path()), before);

    const SheetControls& c = sheet.controls;
    EXPECT_EQ(c.numCars, 5);
    EXPECT_TRUE(c.tileBG);
    EXPECT_EQ(c.bgType, 0);
    EXPECT_EQ(c.bgRes, 1);
    EXPECT_STREQ(c.bgPath, "/pictures/mine");  // the folder stays as it is
    for (int e = 0; e < sheet.rowCount; ++e) EXPECT_TRUE(sheet.rows[e]);
}

TEST_F(SettingsSheetTest, SaveWritesEveryKey)
{
    Read("");
    SheetControls& c = sheet.controls;
    c.mainMonitorOnly = true;
    c.tileBG = false;
    c.bgType = 2;
    c.bgRes = 0;
    std::strcpy(c.bgPath, "/pictures/holiday");
    c.wantSky = false;
    c.numCars = 9;  // no range check: the screen saver limits it at its next start
    c.carSize = 80;
    c.numSkids = 250;
    std::strcpy(c.carFolder, "/elsewhere/cars");
    sheet.rows[Row("c.car")] = false;
    std::string error;
    ASSERT_TRUE(SaveSheet(&sheet, store.get(), &error)) << error;

    const SettingsStore saved = Saved();
    EXPECT_EQ(saved.GetString("version"), "1.0.1a");
    EXPECT_TRUE(saved.GetBool("MainMonitorOnly"));
    EXPECT_FALSE(saved.GetBool("TileBG"));
    EXPECT_EQ(saved.GetInteger("BGType"), 2);
    EXPECT_EQ(saved.GetInteger("BGRes"), 0);
    EXPECT_EQ(saved.GetString("BGPath"), "/pictures/holiday");
    EXPECT_FALSE(saved.GetBool("WantSky"));
    EXPECT_EQ(saved.GetInteger("NumCars"), 9);
    EXPECT_EQ(saved.GetInteger("CarSize"), 80);
    EXPECT_EQ(saved.GetInteger("NumSkids"), 250);
    EXPECT_EQ(saved.GetString("CarSelection"), "c.car###");
    EXPECT_EQ(saved.GetString("CarFolder"), "/elsewhere/cars");
}

TEST_F(SettingsSheetTest, TheDefaultCarFolderIsNotPinned)
{
    Read("");
    std::string error;
    ASSERT_TRUE(SaveSheet(&sheet, store.get(), &error)) << error;
    EXPECT_EQ(Saved().GetString("CarFolder"), "");
}

TEST_F(SettingsSheetTest, AnOldVersionIsResetBeforeTheControlsAreFilled)
{
    store->SetString("version", "1.0.1");
    store->SetInteger("NumCars", 3);
    store->SetString("CarSelection", "a.car###");
    store->SetString("CarFolder", "/my/cars");
    std::string warning;
    ReadSheet(store.get(), &sheet, &warning);
    EXPECT_EQ(sheet.controls.numCars, 5);
    EXPECT_STREQ(sheet.controls.carFolder, "/my/cars");  // not one of the reset keys
    const SettingsStore saved = Saved();
    EXPECT_EQ(saved.GetString("version"), "1.0.1a");
    EXPECT_EQ(saved.GetInteger("NumCars"), 5);
    EXPECT_EQ(saved.GetString("CarSelection"), "");
}

TEST_F(SettingsSheetTest, StoredCarCountAboveFiveShowsFive)
{
    store->SetInteger("NumCars", 12);
    Read("");
    EXPECT_EQ(sheet.controls.numCars, 5);
}

TEST_F(SettingsSheetTest, ChangingTheCarFolderKeepsTheChoicesByFileName)
{
    TempDir other;
    other.Write("d.car", CarFileBytes("Delta"));
    Read("");
    sheet.rows[Row("b.car")] = false;
    std::strcpy(sheet.controls.carFolder, other.path().c_str());
    ChangeCarFolder(&sheet);
    ASSERT_EQ(sheet.rowCount, 4);
    EXPECT_FALSE(sheet.rows[Row("b.car")]);
    EXPECT_TRUE(sheet.rows[Row("d.car")]);
}

TEST(SettingsSheet, PictureFolderOnlyForARandomPictureFromAFolder)
{
    SheetControls controls;
    for (int source : {0, 1, 2}) {
        controls.bgType = source;
        EXPECT_EQ(PictureFolderEnabled(controls), source == 2) << source;
    }
}

TEST(SettingsSheet, WebPageNeedsAHost)
{
    EXPECT_EQ(WebPageUrl(""), "");
    EXPECT_EQ(WebPageUrl("https://cars.example.org/"), "https://cars.example.org/mac/tarvo/");
    EXPECT_EQ(WebPageUrl("https://cars.example.org"), "https://cars.example.org/mac/tarvo/");
}

TEST(SettingsSheet, FolderListingShowsSubFoldersAndCountsMatchingFiles)
{
    TempDir dir;
    dir.Write("zeta/x.txt", std::string("x"));
    dir.Write("alpha/y.txt", std::string("y"));
    dir.Write(".hidden/z.txt", std::string("z"));
    dir.Write("one.JPG", std::string("j"));
    dir.Write("two.png", std::string("p"));
    dir.Write("notes.txt", std::string("t"));
    std::vector<std::string> folders;
    int matching = 0;
    ASSERT_TRUE(ListFolder(dir.path().c_str(), {".jpg", ".png"}, &folders, &matching));
    EXPECT_EQ(folders, (std::vector<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(matching, 2);
    EXPECT_FALSE(ListFolder(dir.File("missing").c_str(), {".jpg"}, &folders, &matching));
}

}  // namespace
