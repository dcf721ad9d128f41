// The folder chooser's navigation on a temporary tree: a click selects, a
// double click or Enter opens, up returns with the folder left selected, a
// typed path goes there, a missing folder is explained, and the files listed
// are the ones that will be used.
#include "host/FolderChooser.h"
#include "platform/Paths.h"
#include "support/CarFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Drives the folder chooser's functions against a small tree built afresh for each test, and
// checks the state they leave in a FolderChooser: the folder shown, its subfolders and files, the
// selection and the problem text. OpenChooser comes first in each chooser test; the selecting,
// opening and going up that follow work on what it filled in. A separate test checks the home
// folder shorthand in both directions by changing HOME for its duration.
class FolderChooserTest : public ::testing::Test {
protected:
    TempDir tree;
    std::string root;

    void SetUp() override
    {
        // The chooser reports its folder with a trailing slash, so root carries one too and the
        // expected paths can be built by plain joining.
        root = tree.path() + "/";
        tree.Write("pictures/beach.jpg", std::string("j"));
        tree.Write("pictures/hills.png", std::string("p"));
        tree.Write("pictures/notes.txt", std::string("t"));
        tree.Write("pictures/old/snow.gif", std::string("g"));
        // A picture inside a dot folder: neither the folder nor its file may turn up in the
        // expected lists.
        tree.Write("pictures/.hidden/x.jpg", std::string("x"));
        tree.Write("cars/alpha.car", CarFileBytes("Alpha"));
        tree.Write("cars/broken.car", std::string("not a car data file"));
        tree.Write("cars/readme.txt", std::string("t"));
        tree.Write("zeta/z.txt", std::string("z"));
    }

    // Gives the position in the listed folders, or -1 when the name is absent, the same value the
    // chooser holds for no selection. At the root, "pictures" is 1, between "cars" and "zeta".
    int Index(const FolderChooser& c, const std::string& name) const
    {
        for (size_t i = 0; i < c.folders.size(); ++i)
            if (c.folders[i] == name) return static_cast<int>(i);
        return -1;
    }
};

}  // namespace

TEST_F(FolderChooserTest, ClickSelectsOpenEntersUpComesBack)
{
    FolderChooser c;
    OpenChooser(&c, FolderKind::Pictures, root);
    EXPECT_EQ(c.folder, root);
    EXPECT_TRUE(c.problem.empty());
    EXPECT_EQ(c.folders, (std::vector<std::string>{"cars", "pictures", "zeta"}));

    SelectFolder(&c, Index(c, "pictures"));
    EXPECT_EQ(c.folder, root) << "a single click does not enter";
    EXPECT_EQ(ChosenFolder(c), root + "pictures");

    OpenSelected(&c);
    EXPECT_EQ(c.folder, root + "pictures/");
    EXPECT_EQ(c.folders, (std::vector<std::string>{"old"}));
    EXPECT_EQ(c.files, (std::vector<std::string>{"beach.jpg", "hills.png", "old/snow.gif"}))
        << "the pictures a random ground picture is drawn from, subfolders included";
    EXPECT_EQ(c.selected, -1);
    EXPECT_EQ(ChosenFolder(c), root + "pictures") << "without a selection Choose takes the folder shown";

    GoUp(&c);
    EXPECT_EQ(c.folder, root);
    EXPECT_EQ(c.selected, Index(c, "pictures")) << "the folder just left stays selected";

    OpenSelected(&c);
    // Index 0 is "old", the one subfolder listed in pictures.
    SelectFolder(&c, 0);
    OpenSelected(&c);
    EXPECT_EQ(c.folder, root + "pictures/old/");
    EXPECT_EQ(c.files, (std::vector<std::string>{"snow.gif"}));

    // The root has no parent, so going up must leave the folder at "/".
    FolderChooser top;
    OpenChooser(&top, FolderKind::Pictures, "/");
    GoUp(&top);
    EXPECT_EQ(top.folder, "/");
}

TEST_F(FolderChooserTest, TypedPathsGoThere)
{
    FolderChooser c;
    OpenChooser(&c, FolderKind::Pictures, root);
    GoTo(&c, root + "pictures/old");
    EXPECT_EQ(c.folder, root + "pictures/old/");
    GoTo(&c, "file://" + root + "zeta/  \n");  // pasted from a file manager
    EXPECT_EQ(c.folder, root + "zeta/");
    GoTo(&c, root + "pictures/beach.jpg");
    EXPECT_EQ(c.folder, root + "pictures/") << "a file's path shows its folder";
}

TEST_F(FolderChooserTest, MissingFolderIsExplainedAndTheNearestOneShown)
{
    FolderChooser c;
    OpenChooser(&c, FolderKind::Pictures, root + "pictures/gone/deeper");
    EXPECT_EQ(c.folder, root + "pictures/");
    // Both "deeper" and "gone" are missing, so the folder shown is two levels up, while the
    // message names the full path asked for, with a slash added.
    EXPECT_EQ(c.problem, root + "pictures/gone/deeper/ does not exist: choose a folder of pictures");
    OpenChooser(&c, FolderKind::Cars, root + "nothing/");
    EXPECT_EQ(c.problem, root + "nothing/ does not exist: choose a folder of car types");
    EXPECT_EQ(c.folder, root);
    OpenSelected(&c);  // nothing selected: nothing happens
    EXPECT_EQ(c.folder, root);

    if (geteuid() != 0) {  // root reads every folder
        const std::string locked = root + "zeta";
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        OpenChooser(&c, FolderKind::Pictures, locked);
        // The mode is put back as soon as the chooser has opened; the checks below read only what
        // it stored in c.
        chmod(locked.c_str(), 0755);
        EXPECT_EQ(c.folder, root);
        EXPECT_NE(c.problem.find("cannot be read"), std::string::npos) << c.problem;
    }
}

TEST_F(FolderChooserTest, CarFoldersListTheFilesTheCatalogueTakes)
{
    FolderChooser c;
    OpenChooser(&c, FolderKind::Cars, root + "cars");
    EXPECT_EQ(c.folder, root + "cars/");
    // broken.car has the right extension but not the content of a car file, so the name alone does
    // not get a file listed.
    EXPECT_EQ(c.files, (std::vector<std::string>{"alpha.car"}));
}

// The window shows folders under the home folder as "~/..." and takes them
// back whole; a folder that only begins with the home folder's name is not in it.
TEST(HomeFolderText, ShortensUnderHomeOnlyAndExpandsBack)
{
    const char* const saved = std::getenv("HOME");
    // The value is copied because setenv may invalidate the text getenv returned; afterwards the
    // old pointer serves only to tell an unset HOME from an empty one.
    const std::string kept = saved != nullptr ? saved : "";
    setenv("HOME", "/home/sam/", 1);
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {"/home/sam/.local/share/tarvo/cars/", "~/.local/share/tarvo/cars/"},
        {"/home/sam", "~"},
        {"/home/sam/", "~/"},
        {"/home/samuel/cars/", "/home/samuel/cars/"},
        {"/usr/share/backgrounds/", "/usr/share/backgrounds/"},
        {"relative/home/sam/", "relative/home/sam/"},
    };
    // Each row is checked both ways, so a path outside the home folder must also pass through
    // ExpandHome unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(ShortenHome(c.path), c.shown) << c.path;
        EXPECT_EQ(ExpandHome(c.shown), c.path) << c.shown;
    }
    EXPECT_EQ(ExpandHome("~user/cars"), "~user/cars") << "another user's home is not expanded";
    setenv("HOME", "/", 1);
    EXPECT_EQ(ShortenHome("/usr/"), "/usr/") << "a home of / shortens nothing";
    EXPECT_EQ(ExpandHome("~/cars/"), "/cars/");
    // The environment belongs to the whole process, so HOME is restored, or removed if it was
    // unset, for tests that run later.
    if (saved != nullptr) setenv("HOME", kept.c_str(), 1);
    else unsetenv("HOME");
}
