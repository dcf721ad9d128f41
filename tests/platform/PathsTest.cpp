// Where Tarvo keeps its files when the environment says little: without HOME
// the account's own home from the password database, never a shared folder.
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Unsets the variables for the test's lifetime and puts them back after.
class Unset {
public:
    // Copies each value before unsetting it, because the pointer from getenv need not stay valid
    // once the environment changes. The names are kept as bare pointers, so they must outlive the
    // object, as string literals do.
    explicit Unset(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
            unsetenv(name);
        }
    }
    // Overwrites whatever the test has set in the meantime with the saved value. A variable that
    // was absent at the start is not touched here.
    ~Unset()
    {
        for (const Saved& s : saved_)
            if (s.present) setenv(s.name, s.value.c_str(), 1);
    }

private:
    struct Saved {
        const char* name;
        // Tells a variable that was unset from one set to an empty string, since value is empty
        // for both.
        bool present;
        std::string value;
    };
    std::vector<Saved> saved_;
};

}  // namespace

TEST(Paths, WithoutHomeTheAccountsOwnHomeIsUsedNeverTmp)
{
    // The object needs a name: an unnamed temporary would put the variables back at the end of
    // this statement. The XDG variables go too, as the paths expected below are the defaults under
    // the home folder.
    const Unset unset({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"});
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr) << "the test needs an account in the password database";
    // Copied at once, because getpwuid returns storage that a later password lookup may overwrite,
    // and HomeFolder may make one.
    const std::string home = account->pw_dir;
    EXPECT_EQ(HomeFolder(), home);
    EXPECT_EQ(SettingsFilePath(), home + "/.config/tarvo/qmTarvoSS.toml");
    EXPECT_EQ(UserCarFolder(false), home + "/.local/share/tarvo/cars/");
    EXPECT_EQ(StateFolder(), home + "/.local/state/tarvo/");
}

TEST(Paths, ARelativeHomeCountsAsNone)
{
    const Unset unset({"HOME", "XDG_CONFIG_HOME"});
    setenv("HOME", "relative/home", 1);
    // The path is taken while HOME is still relative; the checks then work on the copy.
    const std::string settings = SettingsFilePath();
    unsetenv("HOME");
    // rfind with position 0 can match only at the very start, so npos here means that the path
    // does not begin with that text.
    EXPECT_EQ(settings.rfind("relative", 0), std::string::npos) << settings;
    EXPECT_EQ(settings.rfind("/tmp", 0), std::string::npos) << settings;
}

TEST(Paths, TildesAreReadAsAShellWould)
{
    const Unset unset({"HOME"});
    // The trailing slash is deliberate: "~" must lose it, "~/Pictures" must not double it, and
    // "~/" must end in exactly one.
    setenv("HOME", "/home/someone/", 1);
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::string user = account->pw_name, userHome = account->pw_dir;
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {"~", "/home/someone"},
        {"~/Pictures", "/home/someone/Pictures"},
        {"~/", "/home/someone/"},
        {"~" + user, userHome},
        {"~" + user + "/Pictures/a b.jpg", userHome + "/Pictures/a b.jpg"},
        {"~no-such-account-here/Pictures", "~no-such-account-here/Pictures"},  // left for the user to see
        {"/usr/share/backgrounds/", "/usr/share/backgrounds/"},
        {"Pictures/~", "Pictures/~"},  // only a leading tilde
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandHome(c.given), c.expected) << c.given;
}
