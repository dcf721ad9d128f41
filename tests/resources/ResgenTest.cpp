// tarvo-resgen as the build runs it: the same manifest gives the same bytes
// every time, and a manifest or font folder it cannot use stops it with a
// message that names the file and the problem.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

constexpr const char* kFonts = "/usr/share/fonts/truetype/dejavu";

// The status stays -1 when the command cannot be started or does not exit normally, so it matches
// neither the 0 nor the 1 the tests expect.
struct ResgenRun {
    int status = -1;
    std::string output;
};

// The command goes through the shell: the single quotes keep spaces in the paths together, but a
// path must not itself contain a single quote. Errors are merged into the captured output.
ResgenRun Resgen(const std::string& manifest, const std::string& fonts, const std::string& out)
{
    const char* bin = std::getenv("TARVO_BIN_DIR");
    const std::string command = std::string(bin != nullptr ? bin : "stage/bin") + "/tarvo-resgen --manifest '" +
                                manifest + "' --fonts '" + fonts + "' --out '" + out + "' 2>&1";
    ResgenRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    // Longer lines arrive in pieces of up to 511 characters and are joined again. Reading to the
    // end before pclose keeps the tool from stalling on a full pipe.
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

const char* const kSmallManifest =
    "# a banner and a strip\n"
    "0  banner 256 32  Tarvo|test\n"
    "\n"
    "1  strip  512 32  Run `tarvo --help`\n";

TEST(Resgen, SameManifestSameBytes)
{
    TempDir dir;
    const std::string manifest = dir.Write("pictures.txt", std::string(kSmallManifest));
    // Separate folders keep the second run from overwriting the files it is compared with.
    TempDir first;
    TempDir second;
    const ResgenRun a = Resgen(manifest, kFonts, first.path());
    ASSERT_EQ(a.status, 0) << a.output;
    const ResgenRun b = Resgen(manifest, kFonts, second.path());
    ASSERT_EQ(b.status, 0) << b.output;
    for (const char* name : {"quillmoor.works", "b1.qui", "backgrounds/default.jpg"}) {
        SCOPED_TRACE(name);
        const auto bytes = ReadFileBytes(first.File(name));
        // Without this, two empty results would compare as equal.
        EXPECT_FALSE(bytes.empty());
        // Compared inside EXPECT_TRUE so that a mismatch does not print the bytes of both files.
        EXPECT_TRUE(bytes == ReadFileBytes(second.File(name)));
    }
}

TEST(Resgen, RefusesWhatItCannotUse)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string manifest;  // contents; empty: no manifest file at all
        const char* fonts;
        const char* message;   // part of the one-line error
    };
    // Lumps 0 and 2 leave 1 missing; 0 given twice also leaves 1 without an entry, hence the same
    // message.
    const Case cases[] = {
        {"a gap in the lumps", "0 banner 256 32 A\n2 strip 512 32 B\n", kFonts, "lump 1 is missing or given twice"},
        {"a lump given twice", "0 banner 256 32 A\n0 strip 512 32 B\n", kFonts, "lump 1 is missing or given twice"},
        {"an unknown painter", "0 banner 256 32 A\n1 poster 64 64 B\n", kFonts, "lump 1: unknown painter \"poster\""},
        {"a line without its size", "0 banner 256\n", kFonts, ":1: expected lump, painter, width and height"},
        {"a size out of range", "0 banner 0 32 A\n", kFonts, ":1: lump or size out of range"},
        {"nothing but comments", "# nothing\n", kFonts, "no pictures"},
        {"no manifest", "", kFonts, "cannot be opened"},
        {"no fonts", "0 banner 256 32 A\n", "/nonexistent", "/nonexistent/DejaVuSans.ttf: cannot be opened"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A name per case keeps an earlier manifest from standing in for the absent one,
        // manifest6.txt.
        const std::string name = "manifest" + std::to_string(n++) + ".txt";
        const std::string manifest = c.manifest.empty() ? dir.File(name) : dir.Write(name, c.manifest);
        TempDir out;
        const ResgenRun run = Resgen(manifest, c.fonts, out.path());
        // Exactly 1, since a program the shell cannot find gives 127.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(ReadFileBytes(out.File("quillmoor.works")).empty()) << "nothing written after a refusal";
    }
}

}  // namespace
