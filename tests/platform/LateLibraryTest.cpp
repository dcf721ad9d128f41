// Libraries opened late: the program links none of libcurl, librsvg and
// cairo, and GIO with GLib; the process that decodes an SVG through its decoder never maps
// them; a fetch opens libcurl; a library or function that is not there is
// named in the reason.
#include "platform/BoundedDecode.h"
#include "platform/LateLibrary.h"
#include "platform/PictureCodec.h"
#include "platform/WebFetch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {
// Looks for the name as a plain substring of the kernel's list of what this process has mapped, so
// "librsvg-2" matches whatever version suffix follows. A library mapped only by another process
// does not show up.
bool Mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
}
}  // namespace

TEST(LateLibraries, TheProgramLinksNone)
{
    const char* bin = std::getenv("TARVO_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // ldd also lists what the linked libraries need themselves, so a late library drawn in
    // indirectly fails the test too. The quotes keep a folder name with spaces in one piece.
    const ShellOutput linked = RunShell(std::string("ldd '") + bin + "/tarvo'");
    ASSERT_EQ(linked.status, 0) << linked.text;
    // Proves that the listing really names libraries. Without it, output of some other form would
    // pass the searches below by containing nothing.
    ASSERT_NE(linked.text.find("libGLX"), std::string::npos) << linked.text;
    for (const char* late : {"libcurl", "librsvg", "libcairo", "libgio", "libgobject", "libglib"})
        EXPECT_EQ(linked.text.find(late), std::string::npos) << late << " is linked:\n" << linked.text;
}

TEST(LateLibraries, AnSvgDecodedByTheDecoderLeavesItsLibrariesThere)
{
    // Mappings belong to the whole process, so one left by an earlier test would make the checks
    // below fail for the wrong reason.
    if (Mapped("librsvg-2")) GTEST_SKIP() << "an earlier test of this process decoded an SVG in it";
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"4\"><rect width=\"8\" height=\"4\" "
        "fill=\"#ff0000\"/></svg>";
    DecodedPicture picture;
    std::string why;
    // The width and the red first byte checked next show that the SVG was really drawn; otherwise
    // the missing mappings would prove nothing.
    ASSERT_EQ(DecodePictureBounded(svg.data(), svg.size(), SizeWanted{}, &picture, &why), DecodeEnd::Decoded) << why;
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.pixels[0], 255);
    EXPECT_FALSE(Mapped("librsvg-2")) << "the decoding process's caller mapped librsvg";
    EXPECT_FALSE(Mapped("libcairo.so")) << "the decoding process's caller mapped cairo";
}

TEST(LateLibraries, TheFirstFetchOpensLibcurl)
{
    if (Mapped("libcurl")) GTEST_SKIP() << "an earlier test of this process fetched";
    // Needs no network and is expected to fail; what counts is that libcurl is mapped afterwards.
    const FetchResult result = FetchUrl("file:///nonexistent/tarvo-late-library", FetchLimits{}, nullptr, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error, "");
    EXPECT_TRUE(Mapped("libcurl"));
}

TEST(LateLibraries, WhatIsNotThereIsNamed)
{
    std::string why;
    EXPECT_EQ(OpenLateLibrary("libtarvo-nonexistent.so.9", &why), nullptr);
    EXPECT_NE(why.find("libtarvo-nonexistent.so.9 cannot be loaded"), std::string::npos) << why;

    // The C library is there in any case, so Bind is tested without depending on an optional
    // package.
    void* libc = OpenLateLibrary("libc.so.6", &why);
    ASSERT_NE(libc, nullptr) << why;
    int (*missing)(int) = nullptr;
    EXPECT_FALSE(Bind(libc, "libc.so.6", "tarvo_no_such_function", &missing, &why));
    EXPECT_EQ(why, "libc.so.6 has no tarvo_no_such_function");
    size_t (*length)(const char*) = nullptr;
    // Calling through the bound pointer shows that it holds the address of the function asked for,
    // not merely something other than null.
    ASSERT_TRUE(Bind(libc, "libc.so.6", "strlen", &length, &why));
    EXPECT_EQ(length("four"), 4u);
}
