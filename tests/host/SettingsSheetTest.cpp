// The settings window's logic: the stored car selection for each row state,
// Defaults followed by Cancel, Save writing every key, the reading with the
// version reset, the ranges, the rows' words and what the preview is given.
#include "data/CarData.h"
#include "host/CommandLine.h"
#include "host/SettingsSheet.h"
#include "host/StoredSettings.h"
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

// Two car sources and a settings file, each in a temporary folder of its own: resources stands for
// the bundled types a, b and c, and cars for the user's default folder, which stays empty here.
// Tests put values in the store, let ReadSheet fill the sheet, change controls or rows, then check
// what SaveSheet left in the file.
class SettingsSheetTest : public ::testing::Test {
protected:
    TempDir resources;
    TempDir cars;
    TempDir config;
    // Made in SetUp because its path comes from config. Members are destroyed in reverse order, so
    // the store goes before the folder that holds its file.
    std::unique_ptr<SettingsStore> store;
    SettingsSheet sheet;

    void SetUp() override
    {
        resources.Write("a.car", CarFileBytes("Alpha"));
        resources.Write("b.car", CarFileBytes("Bravo"));
        resources.Write("c.car", CarFileBytes("Charlie"));
        store = std::make_unique<SettingsStore>(config.File("settings.toml"));
        // Both folders are handed to the sheet with a trailing slash, which path() is not relied
        // on to give.
        sheet.resourceFolder = resources.path() + "/";
        sheet.defaultCarFolder = cars.path() + "/";
    }

    // A store of the current version with the given selection, read into the sheet.
    void Read(const std::string& selection)
    {
        // Without the current version ReadSheet would treat the store as an old one and reset keys
        // such as NumCars and CarSelection, losing the values a test has just put there.
        store->SetString("version", "1.0.1a");
        store->SetString("CarSelection", selection);
        std::string warning;
        ReadSheet(store.get(), &sheet, &warning);
        // A failed ASSERT here returns from Read only; the calling test is marked failed but goes
        // on. The count of 3 also means Read fits only tests whose car folder adds no types.
        ASSERT_TRUE(warning.empty()) << warning;
        ASSERT_NE(sheet.catalogue, nullptr);
        ASSERT_EQ(sheet.rowCount, 3);
    }

    // Finds a row by file name, because tests must not assume the catalogue's order. It gives -1
    // for an unknown name, and callers index with the result unchecked, so pass only names known
    // to be listed.
    int Row(const char* fileName) const
    {
        for (int e = 0; e < sheet.rowCount; ++e)
            if (std::strcmp(sheet.catalogue->dataList[e].fileName, fileName) == 0) return e;
        return -1;
    }

    // The file as a fresh store reads it back.
    SettingsStore Saved() const
    {
        // A second store on the same path sees only what reached the file, so a value that was
        // merely set in memory cannot make a test pass.
        SettingsStore saved(store->path());
        EXPECT_TRUE(saved.Load(nullptr));
        return saved;
    }
};

TEST_F(SettingsSheetTest, RowsFollowTheStoredSelection)
{
    // The stored text names the types that are switched off, not those that are on: "c.car###"
    // clears c and leaves a and b selected.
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
        // Null where the text depends on the order in which the catalogue lists the files; the
        // loop then works it out.
        const char* stored;
    } const cases[] = {
        {"only b deselected", true, false, true, "b.car###"},
        {"a and c deselected", false, true, false, nullptr},  // in the catalogue's order
        {"all selected", true, true, true, "##"},
    };
    for (const Case& test : cases) {
        // The save of the case before left its own selection in the store, so each case starts
        // again from an empty one.
        Read("");
        sheet.rows[Row("a.car")] = test.a;
        sheet.rows[Row("b.car")] = test.b;
        sheet.rows[Row("c.car")] = test.c;
        std::string error;
        ASSERT_TRUE(SaveSheet(&sheet, store.get(), &error)) << error;
        // Deselected names are joined by one hash and the list is closed by three. With a and c
        // off and a listed first that gives "a.car#c.car###"; with no name to list the text is
        // just "##".
        const std::string expected = test.stored != nullptr         ? test.stored
                                     : Row("a.car") < Row("c.car") ? "a.car#c.car###"
                                                                   : "c.car#a.car###";
        EXPECT_EQ(Saved().GetString("CarSelection"), expected) << test.what;
        // the catalogue's own flags follow the rows
        EXPECT_EQ(sheet.catalogue->dataList[Row("b.car")].selected, test.b) << test.what;
    }
}

TEST_F(SettingsSheetTest, NoRowSelectedStoresTwoHashesAndKeepsTheFlags)
{
    // Starts with b off and a on, so the flags checked at the end can be told apart from both "all
    // on" and "all off".
    Read("b.car###");
    SelectAllRows(&sheet, false);
    std::string error;
    ASSERT_TRUE(SaveSheet(&sheet, store.get(), &error)) << error;
    // The same text as for all rows selected, so an empty choice is not stored as a list of three
    // names.
    EXPECT_EQ(Saved().GetString("CarSelection"), "##");
    // SaveSheet normally copies the rows into these flags. Here it leaves them as the reading set
    // them, a on and b off, although both rows are now off.
    EXPECT_TRUE(sheet.catalogue->dataList[Row("a.car")].selected);
    EXPECT_FALSE(sheet.catalogue->dataList[Row("b.car")].selected);
}

TEST_F(SettingsSheetTest, WithoutACatalogueTheSelectionIsTwoHashes)
{
    store->SetString("version", "1.0.1a");
    store->SetString("CarSelection", "a.car###");
    // Neither folder exists, so there is nothing to list and the sheet ends up with no rows.
    sheet.resourceFolder = resources.File("missing") + "/";
    sheet.defaultCarFolder = cars.File("missing") + "/";
    std::string warning;
    ReadSheet(store.get(), &sheet, &warning);
    EXPECT_EQ(sheet.rowCount, 0);
    // Null is accepted for both arguments and gives the same text as a full selection.
    EXPECT_EQ(StoreSelection(nullptr, nullptr), "##");
    std::string error;
    ASSERT_TRUE(SaveSheet(&sheet, store.get(), &error)) << error;
    // The "a.car###" stored earlier is replaced, not carried over, when there are no rows to save.
    EXPECT_EQ(Saved().GetString("CarSelection"), "##");
}

TEST_F(SettingsSheetTest, DefaultsThenCancelStoresNothing)
{
    // Values unlike the defaults, set before Read so that the controls pick them up and
    // SheetDefaults has something to change.
    store->SetString("BGPath", "/pictures/mine");
    store->SetInteger("NumCars", 2);
    store->SetBool("TileBG", false);
    Read("a.car###");
    std::string error;
    // Writes the store out first; the comparison below needs a file that already holds these
    // values.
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
    // The row of a.car, off after the reading, is on again too.
    for (int e = 0; e < sheet.rowCount; ++e) EXPECT_TRUE(sheet.rows[e]);
}

TEST_F(SettingsSheetTest, SaveWritesEveryKey)
{
    Read("");
    // The values are chosen to differ from those just read, such as numCars 3 against 5 and
    // carSize 80 against 50, so a key that Save left out would show its old value below.
    SheetControls& c = sheet.controls;
    c.mainMonitorOnly = true;
    c.tileBG = false;
    c.bgType = 2;
    c.bgRes = 0;
    std::strcpy(c.bgPath, "/pictures/holiday");
    c.wantSky = false;
    c.numCars = 3;
    c.showMessages = false;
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
    EXPECT_EQ(saved.GetInteger("NumCars"), 3);
    EXPECT_FALSE(saved.GetBool("ShowMessages"));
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
    // An unchanged default folder is stored as an empty string instead of its path, while a folder
    // the user picked is stored in full, as SaveWritesEveryKey shows.
    EXPECT_EQ(Saved().GetString("CarFolder"), "");
}

TEST_F(SettingsSheetTest, AnOldVersionIsResetBeforeTheControlsAreFilled)
{
    // One letter short of the current "1.0.1a", which is enough to count as old.
    store->SetString("version", "1.0.1");
    store->SetInteger("NumCars", 3);
    store->SetString("CarSelection", "a.car###");
    store->SetString("CarFolder", "/my/cars");
    std::string warning;
    ReadSheet(store.get(), &sheet, &warning);
    EXPECT_EQ(sheet.controls.numCars, 5);
    EXPECT_STREQ(sheet.controls.carFolder, "/my/cars");  // not one of the reset keys
    // No SaveSheet has run, so the new version and the reset keys were written to the file by
    // ReadSheet itself.
    const SettingsStore saved = Saved();
    EXPECT_EQ(saved.GetString("version"), "1.0.1a");
    EXPECT_EQ(saved.GetInteger("NumCars"), 5);
    EXPECT_EQ(saved.GetString("CarSelection"), "");
}

// A hand-written file with only "version" and one number: the controls show
// every other setting at its default, and Save writes those defaults.
TEST_F(SettingsSheetTest, KeysLeftOutShowAndSaveTheirDefaults)
{
    const std::string path = config.Write("hand.toml", "version = \"1.0.1a\"\nNumCars = 2\n");
    // A store of its own, apart from the fixture's, so that only the two keys in the text are
    // present.
    SettingsStore hand(path);
    ASSERT_TRUE(hand.Load(nullptr));
    std::string warning;
    ReadSheet(&hand, &sheet, &warning);
    EXPECT_TRUE(warning.empty()) << warning;
    EXPECT_EQ(sheet.controls.numCars, 2);
    EXPECT_EQ(sheet.controls.carSize, 50);
    EXPECT_TRUE(sheet.controls.tileBG);
    std::string error;
    ASSERT_TRUE(SaveSheet(&sheet, &hand, &error)) << error;
    SettingsStore saved(path);
    ASSERT_TRUE(saved.Load(nullptr));
    // Expected values come from the descriptor table, so a changed default needs no change here.
    // Switches keep their default as a number too, hence the comparison with zero in the next
    // loop.
    for (const Setting which : {Setting::CarSize, Setting::NumSkids, Setting::BGType, Setting::BGRes})
        EXPECT_EQ(saved.GetInteger(DescriptorOf(which).key), DescriptorOf(which).def) << DescriptorOf(which).key;
    for (const Setting which : {Setting::TileBG, Setting::WantSky, Setting::ShowMessages, Setting::MainMonitorOnly})
        EXPECT_EQ(saved.GetBool(DescriptorOf(which).key), DescriptorOf(which).def != 0) << DescriptorOf(which).key;
    EXPECT_EQ(saved.GetString("BGPath"), kDefaultPicturesFolder);
    EXPECT_EQ(saved.GetInteger("NumCars"), 2);
}

// A stored number outside its range shows clamped and marked with the value
// the file held; changing nothing and saving stores the clamped value.
TEST_F(SettingsSheetTest, StoredNumbersOutsideTheirRangesShowClampedAndMarked)
{
    store->SetInteger("NumCars", 12);
    store->SetInteger("CarSize", 1000);
    store->SetInteger("NumSkids", -5);
    store->SetInteger("BGRes", 1);
    Read("");
    const SheetControls& c = sheet.controls;
    // The top of this range is also the default, so 12 becoming 5 would look the same either way;
    // carSize, where 1000 becomes 400 and not 50, is what shows the clamping.
    EXPECT_EQ(c.numCars, 5);
    EXPECT_EQ(c.carSize, 400);
    EXPECT_EQ(c.numSkids, 0);
    EXPECT_EQ(sheet.outOfRange[static_cast<int>(Setting::NumCars)], 12);
    EXPECT_EQ(sheet.outOfRange[static_cast<int>(Setting::CarSize)], 1000);
    EXPECT_EQ(sheet.outOfRange[static_cast<int>(Setting::NumSkids)], -5);
    // A number within its range leaves the entry empty, so a mark always comes with a value that
    // was changed.
    EXPECT_FALSE(sheet.outOfRange[static_cast<int>(Setting::BGRes)].has_value());
    std::string error;
    ASSERT_TRUE(SaveSheet(&sheet, store.get(), &error)) << error;
    EXPECT_EQ(Saved().GetInteger("CarSize"), 400);
}

// Whatever reaches the controls, a number outside its range is never stored:
// Save refuses it with the option parser's own wording and writes nothing.
TEST_F(SettingsSheetTest, SaveRefusesNumbersOutsideTheirRanges)
{
    Read("");
    std::string error;
    ASSERT_TRUE(store->Synchronize(&error)) << error;
    const std::vector<unsigned char> before = ReadFileBytes(store->path());
    for (int r = 0; r < kSettingCount; ++r) {
        const SettingDescriptor& range = SettingDescriptors()[r];
        // Settings without a numeric control, for which NumberControl gives null, have no range to
        // break here.
        if (NumberControl(&sheet.controls, range.id) == nullptr) continue;
        for (const int64_t bad : {range.low - 1, range.high + 1}) {
            // Puts the number spoiled in the round before back in range, so that a refusal can
            // only come from the one set next. For CarSize the upper try is 401.
            SheetDefaults(&sheet);
            *NumberControl(&sheet.controls, range.id) = static_cast<int>(bad);
            EXPECT_FALSE(SaveSheet(&sheet, store.get(), &error)) << range.key << " " << bad;
            EXPECT_NE(error.find(RangeText(range)), std::string::npos) << error;
            EXPECT_EQ(ReadFileBytes(store->path()), before) << range.key;
        }
    }
}

// The messages are on unless the file says otherwise: a file written before
// the setting existed still shows them.
TEST_F(SettingsSheetTest, MessagesShowUnlessStoredOff)
{
    // The key is not in the store at this point, so the switch shows its default.
    Read("");
    EXPECT_TRUE(sheet.controls.showMessages);
    store->SetBool("ShowMessages", false);
    Read("");
    EXPECT_FALSE(sheet.controls.showMessages);
}

TEST_F(SettingsSheetTest, RowsSayWhereTheTypeLivesAndWhichFileASharedNameIs)
{
    TempDir mine;
    // The same display name as the bundled b.car under another file name, which is the case where
    // the row's words must add the file.
    mine.Write("b2.car", CarFileBytes("Bravo"));
    mine.Write("e.car", CarFileBytes("Echo"));
    std::strcpy(sheet.controls.carFolder, mine.path().c_str());
    // Set by hand instead of through Read, which insists on three rows; this folder brings the
    // count to five, as types that share a name are not merged.
    store->SetString("version", "1.0.1a");
    store->SetString("CarFolder", mine.path());
    std::string warning;
    ReadSheet(store.get(), &sheet, &warning);
    ASSERT_EQ(sheet.rowCount, 5);
    EXPECT_EQ(RowWhere(sheet, Row("a.car")), "bundled");
    EXPECT_EQ(RowWhere(sheet, Row("e.car")), "your folder");
    EXPECT_EQ(RowWhere(sheet, Row("b.car")), "bundled, b.car");
    EXPECT_EQ(RowWhere(sheet, Row("b2.car")), "your folder, b2.car");
    EXPECT_TRUE(RowIsBundled(sheet, Row("b.car")));
    EXPECT_FALSE(RowIsBundled(sheet, Row("b2.car")));
}

// What the preview is given follows the controls and the check boxes, and
// building it neither stores anything nor touches the catalogue's flags.
TEST_F(SettingsSheetTest, PreviewChoiceFollowsTheControlsWithoutStoring)
{
    Read("");
    std::string error;
    ASSERT_TRUE(store->Synchronize(&error)) << error;
    const std::vector<unsigned char> before = ReadFileBytes(store->path());
    sheet.controls.numCars = 2;
    sheet.controls.carSize = 120;
    sheet.controls.tileBG = false;
    sheet.rows[Row("b.car")] = false;
    // Built from the rows alone: the selection is the text Save would store, yet b's flag in the
    // catalogue stays on, where SaveSheet would have cleared it.
    const PreviewChoice choice = PreviewFromSheet(sheet);
    EXPECT_EQ(choice.numCars, 2);
    EXPECT_EQ(choice.carSize, 120);
    EXPECT_FALSE(choice.tileBG);
    EXPECT_EQ(choice.selection, "b.car###");
    EXPECT_EQ(choice.carFolder.back(), '/');
    EXPECT_TRUE(sheet.catalogue->dataList[Row("b.car")].selected);
    EXPECT_EQ(ReadFileBytes(store->path()), before);
}

TEST(SettingsSheet, EachChangeSetsUpOnlyWhatItNeeds)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(PreviewChoice*);
        unsigned work;
    } const cases[] = {
        {"nothing", [](PreviewChoice*) {}, kPreviewNothing},
        {"tiling", [](PreviewChoice* p) { p->tileBG = !p->tileBG; }, kPreviewInPlace},
        {"sky", [](PreviewChoice* p) { p->wantSky = !p->wantSky; }, kPreviewInPlace},
        {"ground source", [](PreviewChoice* p) { p->bgType = 2; }, kPreviewGround},
        {"detail", [](PreviewChoice* p) { p->bgRes = 2; }, kPreviewGround},
        {"folder unused", [](PreviewChoice* p) { p->bgPath = "/elsewhere/"; }, kPreviewNothing},
        {"cars", [](PreviewChoice* p) { p->numCars = 2; }, kPreviewWorld},
        {"size", [](PreviewChoice* p) { p->carSize = 80; }, kPreviewWorld},
        {"skid marks", [](PreviewChoice* p) { p->numSkids = 10; }, kPreviewWorld},
        {"car folder", [](PreviewChoice* p) { p->carFolder = "/cars/"; }, kPreviewWorld},
        {"selection", [](PreviewChoice* p) { p->selection = "a.car###"; }, kPreviewWorld},
    };
    // The state each case starts from. Its bgType is left at its default, which is not the folder
    // source, so a new bgPath alone asks for no work.
    PreviewChoice shown;
    shown.numCars = 5;
    shown.carSize = 50;
    shown.bgRes = 1;
    shown.bgPath = "/pictures/";
    shown.selection = "##";
    for (const Case& test : cases) {
        // A fresh copy each time, so one case's change never adds to the next one's work.
        PreviewChoice wanted = shown;
        test.change(&wanted);
        EXPECT_EQ(PreviewChanges(shown, wanted), test.work) << test.what;
    }
    PreviewChoice folder = shown;
    // With source 2 the ground does come from the folder, so the same change of path that was
    // ignored above now loads the ground again.
    folder.bgType = 2;
    PreviewChoice moved = folder;
    moved.bgPath = "/elsewhere/";
    EXPECT_EQ(PreviewChanges(folder, moved), kPreviewGround) << "the folder a picture comes from";
}

TEST_F(SettingsSheetTest, ChangingTheCarFolderKeepsTheChoicesByFileName)
{
    TempDir other;
    other.Write("d.car", CarFileBytes("Delta"));
    Read("");
    sheet.rows[Row("b.car")] = false;
    std::strcpy(sheet.controls.carFolder, other.path().c_str());
    ChangeCarFolder(&sheet);
    // Three bundled types and the new one. Rows may have moved, so the choices are looked up by
    // name again: b stays off, and d, which had no earlier choice, starts on.
    ASSERT_EQ(sheet.rowCount, 4);
    EXPECT_FALSE(sheet.rows[Row("b.car")]);
    EXPECT_TRUE(sheet.rows[Row("d.car")]);
}

// One table of ranges for the window and the option parser: a number the
// command line takes is one the window shows and stores as it is, and one
// step past either end is refused by the parser and shown clamped by the window.
TEST_F(SettingsSheetTest, TheWindowsRangesAreTheParsersRanges)
{
    for (int r = 0; r < kSettingCount; ++r) {
        const SettingDescriptor& range = SettingDescriptors()[r];
        if (NumberControl(&sheet.controls, range.id) == nullptr) continue;
        SCOPED_TRACE(range.key);
        // Both ends and one step past each. For CarSize, 400 must be taken by both sides, while
        // 401 is refused by the parser and shown as 400.
        for (const int64_t value : {range.low - 1, range.low, range.high, range.high + 1}) {
            const std::string option = std::string("--") + range.option;
            const std::string text = std::to_string(value);
            const char* argv[] = {"tarvo", option.c_str(), text.c_str()};
            Options options;
            std::string message;
            const bool parsed = ParseCommandLine(3, argv, &options, &message) == ParseOutcome::Run;
            // The stored number has to be in place before Read, which fills the control and the
            // out-of-range mark from it.
            store->SetInteger(range.key, value);
            Read("");
            const int shown = *NumberControl(&sheet.controls, range.id);
            EXPECT_EQ(shown, ClampToRange(range, value)) << value;
            // The two sides must agree: the window marks a number exactly when the parser refuses
            // it.
            EXPECT_EQ(sheet.outOfRange[r].has_value(), !parsed) << value;
            // Compared as text, not as pointers. The ground option is left out of this last check
            // only; its clamping and its mark are still held against the parser above.
            if (range.option != std::string("ground")) {
                EXPECT_EQ(parsed, InRange(range, value)) << value << message;
            }
        }
    }
}

TEST(SettingsSheet, PictureFolderOnlyForARandomPictureFromAFolder)
{
    SheetControls controls;
    for (int source : {0, 1, 2}) {
        controls.bgType = source;
        // Only source 2 reads from the folder; for 0 and 1 the field has no effect and is
        // disabled.
        EXPECT_EQ(PictureFolderEnabled(controls), source == 2) << source;
    }
}

TEST(SettingsSheet, WebPageNeedsAHost)
{
    // An empty host gives an empty address, not a bare path. Otherwise a slash is added only when
    // missing, so both spellings below lead to the same page.
    EXPECT_EQ(WebPageUrl(""), "");
    EXPECT_EQ(WebPageUrl("https://cars.example.org/"), "https://cars.example.org/mac/tarvo/");
    EXPECT_EQ(WebPageUrl("https://cars.example.org"), "https://cars.example.org/mac/tarvo/");
}

}  // namespace
