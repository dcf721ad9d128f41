// The Debian packages as a user gets them: cpack makes tarvo_VERSION_ARCH.deb
// and tarvo-data_VERSION_all.deb from the build; read back with dpkg-deb they
// hold between them exactly what the install rules put under /usr, the data
// package all of share/tarvo/ and the program's package none of it; control
// fields with run-time dependencies worked out from the binaries, no
// maintainer scripts; the programs hardened and without a .comment section;
// the program runs from the unpacked tree (also through the xscreensaver
// link); apt can install them on a machine with nothing installed; lintian
// finds nothing to say, not even at its info level.
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool OnPath(const char* program) { return RunShell(std::string("command -v ") + program + " >/dev/null").status == 0; }

// "./usr/bin/tarvo" and "./usr/bin/" alike as "/usr/bin/tarvo", "/usr/bin".
std::set<std::string> PackagePaths(const std::string& listing)
{
    std::set<std::string> paths;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // permissions, owner, size, date, time, then the path (and "-> target" for a link)
        std::istringstream words(line);
        std::string word, path;
        for (int i = 0; i < 6 && words >> word; ++i) path = word;
        if (path.rfind("./", 0) != 0) continue;
        path.erase(0, 1);
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        if (path != "/") paths.insert(path);
    }
    return paths;
}

std::set<std::string> TreePaths(const std::string& root)
{
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        paths.insert(entry.path().string().substr(root.size()));
    return paths;
}

}  // namespace

TEST(Package, CpackMakesAPackageOfTheInstallTreeThatRunsAndLintianAccepts)
{
    if (!OnPath("dpkg-deb") || !OnPath("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed";
    if (kAddressSanitizer)
        GTEST_SKIP() << "a sanitizer build's programs link the sanitizer runtime and more libraries than the package "
                        "Tarvo ships; the ordinary build checks the package";
    TempDir dir;
    const std::string build = TARVO_TEST_BUILD_DIR;
    const std::string cmakeDir = std::filesystem::path(TARVO_TEST_CMAKE).parent_path().string();
    // gzip instead of xz is the one change from the package users build: it
    // makes the same contents in less than half the time
    const ShellOutput made = RunShell(Quoted(cmakeDir + "/cpack") + " -G DEB -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip --config " +
                              Quoted(build + "/CPackConfig.cmake") + " -B " + Quoted(dir.File("out")) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.text;
    std::string arch = RunShell("dpkg --print-architecture").text;
    while (!arch.empty() && arch.back() == '\n') arch.pop_back();
    const std::string deb = dir.File("out") + "/tarvo_" + TARVO_VERSION + "_" + arch + ".deb";
    const std::string dataDeb = dir.File("out") + "/tarvo-data_" + TARVO_VERSION + "_all.deb";
    ASSERT_TRUE(std::filesystem::exists(deb)) << made.text;
    ASSERT_TRUE(std::filesystem::exists(dataDeb)) << made.text;

    {
        SCOPED_TRACE("control fields");
        const auto fieldOf = [&](const std::string& package, const char* name) {
            std::string value = RunShell("dpkg-deb -f " + Quoted(package) + " " + name).text;
            while (!value.empty() && value.back() == '\n') value.pop_back();
            return value;
        };
        const auto field = [&](const char* name) { return fieldOf(deb, name); };
        EXPECT_EQ(fieldOf(dataDeb, "Package"), "tarvo-data");
        EXPECT_EQ(fieldOf(dataDeb, "Architecture"), "all");
        EXPECT_EQ(fieldOf(dataDeb, "Depends"), "");
        EXPECT_EQ(fieldOf(dataDeb, "Description").rfind("car types and pictures for the Tarvo screen saver\n", 0), 0u);
        EXPECT_EQ(field("Package"), "tarvo");
        EXPECT_EQ(field("Version"), TARVO_VERSION);
        EXPECT_EQ(field("Section"), "x11");
        EXPECT_NE(field("Maintainer").find('<'), std::string::npos);
        const std::string description = field("Description");
        EXPECT_EQ(description.rfind("3D screen saver", 0), 0u) << description;
        EXPECT_NE(description.find("\n Up to five little cars"), std::string::npos) << description;
        // worked out from what the binaries link: the run-time libraries, never a -dev package
        const std::string depends = field("Depends");
        EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;
        std::set<std::string> needed;  // the first alternative of each entry, without its version
        std::istringstream entries(depends);
        for (std::string entry; std::getline(entries, entry, ',');) {
            std::istringstream words(entry);
            std::string name;
            if (words >> name) needed.insert(name);
        }
        EXPECT_NE(depends.find(std::string("tarvo-data (= ") + TARVO_VERSION + ")"), std::string::npos) << depends;
        // (libgl1 too, which no binary links: SDL opens libGL.so.1 for its windows)
        for (const char* library : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libx11-6", "libxrandr2", "libegl1",
                                    "libglx0", "libgl1", "libpng16-16", "libturbojpeg0", "libgif7", "libwebp7",
                                    "librsvg2-2", "libglib2.0-0"})
            EXPECT_TRUE(needed.count(library)) << library << " missing from: " << depends;
        // https downloads need the certificates, which libcurl4 only recommends
        EXPECT_EQ(field("Recommends"), "ca-certificates");
        // the README says which packages Tarvo needs to run: the same list
        std::string readme = __FILE__;
        readme = readme.substr(0, readme.rfind("/tests/")) + "/README.md";
        const auto readmeBytes = ReadFileBytes(readme);
        const std::string readmeText(readmeBytes.begin(), readmeBytes.end());
        const size_t section = readmeText.find("## Packages needed to run");
        ASSERT_NE(section, std::string::npos);
        const std::string listed = readmeText.substr(section, readmeText.find("\n## ", section + 1) - section);
        for (const std::string& name : needed) {
            const bool named =
                listed.find(" " + name + " ") != std::string::npos || listed.find(" " + name + "\n") != std::string::npos;
            EXPECT_TRUE(named) << name << " is needed to run: add it to the README's \"Packages needed to run\"";
        }
        // nothing runs at install or removal, so removal takes every file the package brought
        for (const std::string& package : {deb, dataDeb}) {
            const std::string control = RunShell("dpkg-deb -I " + Quoted(package)).text;
            for (const char* script : {"preinst", "postinst", "prerm", "postrm"})
                EXPECT_EQ(control.find(script), std::string::npos) << control;
        }
    }

    {
        SCOPED_TRACE("contents");
        // what cmake --install puts under /usr, file for file
        const std::string root = dir.File("installed");
        const ShellOutput installed = RunShell("DESTDIR=" + Quoted(root) + " " + Quoted(TARVO_TEST_CMAKE) + " --install " +
                                       Quoted(build) + " --prefix /usr 2>&1");
        ASSERT_EQ(installed.status, 0) << installed.text;
        const std::set<std::string> expected = TreePaths(root);
        const std::set<std::string> program = PackagePaths(RunShell("dpkg-deb -c " + Quoted(deb)).text);
        const std::set<std::string> data = PackagePaths(RunShell("dpkg-deb -c " + Quoted(dataDeb)).text);
        std::set<std::string> packaged = program;
        packaged.insert(data.begin(), data.end());
        EXPECT_EQ(packaged, expected);
        for (const std::string& path : program)
            EXPECT_NE(path.rfind("/usr/share/tarvo/", 0), 0u) << path << " is in the program's package";
        for (const std::string& path : data) {
            const bool own = path.rfind("/usr/share/tarvo", 0) == 0 || path.rfind("/usr/share/doc/tarvo-data", 0) == 0 ||
                             path == "/usr" || path == "/usr/share" || path == "/usr/share/doc";
            EXPECT_TRUE(own) << path << " is in the data package";
        }
        EXPECT_TRUE(data.count("/usr/share/doc/tarvo-data/copyright"));
        EXPECT_TRUE(packaged.count("/usr/share/doc/tarvo/README.md.gz")) << "the guides";
        for (const char* path : {"/usr/bin/tarvo", "/usr/bin/tarvo-pack", "/usr/libexec/xscreensaver/tarvo",
                                 "/usr/share/xscreensaver/config/tarvo.xml", "/usr/share/man/man1/tarvo.1.gz",
                                 "/usr/share/man/man1/tarvo-pack.1.gz", "/usr/share/applications/tarvo-settings.desktop",
                                 "/usr/share/doc/tarvo/copyright", "/usr/share/doc/tarvo/changelog.gz",
                                 "/usr/share/tarvo/quillmoor.works", "/usr/share/tarvo/b1.qui",
                                 "/usr/share/tarvo/hatchback.car"})
            EXPECT_TRUE(packaged.count(path)) << path;
    }

    {
        SCOPED_TRACE("the unpacked program");
        const std::string root = dir.File("unpacked");
        ASSERT_EQ(RunShell("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root)).status, 0);
        ASSERT_EQ(RunShell("dpkg-deb -x " + Quoted(dataDeb) + " " + Quoted(root)).status, 0);
        for (const char* program : {"/usr/bin/tarvo", "/usr/bin/tarvo-pack"}) {
            const std::string sections = RunShell("readelf -SW " + Quoted(root + program)).text;
            EXPECT_EQ(sections.find(" .comment "), std::string::npos) << program;
            const std::string dynamic = RunShell("readelf -dW " + Quoted(root + program)).text;
            EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << program << dynamic;
            const std::string symbols = RunShell("readelf --dyn-syms -W " + Quoted(root + program)).text;
            EXPECT_NE(symbols.find("_chk@"), std::string::npos) << program << " calls no fortified function";
        }
        EXPECT_EQ(std::filesystem::read_symlink(root + "/usr/libexec/xscreensaver/tarvo").string(), "../../bin/tarvo");
        const std::string picture = dir.File("frame.jpg");
        const std::string env = "cd / && env -u TARVO_SHARE_DIR HOME=" + Quoted(dir.path()) + " XDG_CONFIG_HOME=" +
                                Quoted(dir.File("config")) + " XDG_DATA_HOME=" + Quoted(dir.File("data")) + " ";
        // through the link, as xscreensaver starts it: it finds its resources beside the real program
        const ShellOutput ran = RunShell(env + Quoted(root + "/usr/libexec/xscreensaver/tarvo") + " --render " +
                                 Quoted(picture) + " --size 96x54 --seconds 1 --seed 4 2>&1");
        ASSERT_EQ(ran.status, 0) << ran.text;
        EXPECT_EQ(ran.text.find("cannot"), std::string::npos) << ran.text;
        const auto bytes = ReadFileBytes(picture);
        DecodedPicture decoded;
        std::string error;
        EXPECT_TRUE(DecodePicture(bytes.data(), bytes.size(), nullptr, &decoded, &error)) << error;
        EXPECT_EQ(RunShell(Quoted(root + "/usr/bin/tarvo-pack") + " --help >/dev/null").status, 0);
    }

    {
        SCOPED_TRACE("apt on a machine with nothing installed");
        // a simulation against an empty package database: every dependency
        // resolves from the Debian archive, OpenGL's Mesa drivers included
        const std::string status = dir.Write("empty-status", std::string());
        const ShellOutput plan = RunShell("apt-get install -s --no-install-recommends -o Dir::State::status=" +
                                  Quoted(status) + " " + Quoted(deb) + " " + Quoted(dataDeb) + " 2>&1");
        EXPECT_EQ(plan.status, 0) << plan.text;
        EXPECT_NE(plan.text.find("\nInst tarvo ("), std::string::npos) << plan.text;
        EXPECT_NE(plan.text.find("\nInst tarvo-data ("), std::string::npos) << plan.text;
        EXPECT_NE(plan.text.find("\nInst libgl1-mesa-dri "), std::string::npos) << plan.text;
        EXPECT_NE(plan.text.find("\nInst libgl1 "), std::string::npos) << plan.text;
    }

    if (!OnPath("lintian")) GTEST_SKIP() << "lintian is not installed: the package was not checked by it";
    // every tag of info level and above fails it (hardening, sections, data
    // in an architecture's package); overrides carry their reasons
    const ShellOutput verdict = RunShell("lintian --display-info --fail-on error,warning,info " + Quoted(deb) + " " +
                                         Quoted(dataDeb) + " 2>&1");
    EXPECT_EQ(verdict.status, 0) << verdict.text;
    for (const char* level : {"\nE: ", "\nW: ", "\nI: "})
        EXPECT_EQ(("\n" + verdict.text).find(level), std::string::npos) << verdict.text;
}
