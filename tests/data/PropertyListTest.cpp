// The property-list readers on fixtures written by hand from each form's own
// rules: the text form (quoting, escapes, comments, nesting), XML, and binary
// lists laid out byte by byte from the binary form's object and trailer tables.
#include "data/PropertyList.h"

#include "support/PlistFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = PlistValue::Kind;

// Passes the string's full size, so a NUL inside the text reaches the reader instead of ending it.
// The XML tests use it too, since the reader picks the form from the bytes.
bool ReadText(const std::string& text, PlistValue* out, std::string* error)
{
    return ReadPropertyList(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, error);
}

// Flattens one array for a single comparison. An item that is not a string becomes its kind's
// number in angle brackets, so the expected "<4>" in the binary test depends on the order of
// Kind's values.
std::vector<std::string> Strings(const PlistValue& array)
{
    std::vector<std::string> out;
    for (const PlistValue& v : array.items) out.push_back(v.kind == Kind::String ? v.text : "<" + std::to_string(int(v.kind)) + ">");
    return out;
}

TEST(PropertyList, ReadsTheTextForm)
{
    const std::string text =
        "// car types\n"
        "( \"Racer;https://h/r.car\", /* a comment\n over lines */\n"
        "  Truck;x,  // a bare word stops at ';'\n"
        "  'single \\\"q\\\" \\\\ \\n\\t\\101\\U00e9\\Ud83d\\Ude97',\n"
        "  { name = Racer; \"url\" = \"a;b\"; },\n"
        "  < 0fbd 77 >,\n"
        "  ( nested, () ),\n"
        ")\n";
    PlistValue v;
    std::string error;
    // "Truck;x" is not a bare word: the reader stops at ';'
    EXPECT_FALSE(ReadText(text, &v, &error));
    EXPECT_NE(error.find("line 4: expected ',' or ')' in an array, found ';'"), std::string::npos) << error;

    // Differs from the text above in two ways: a byte order mark comes first, and the bare word
    // has no ';'. The trailing comma before the last ')' is allowed.
    const std::string good =
        "\xEF\xBB\xBF// car types\n"
        "( \"Racer;https://h/r.car\", /* a comment\n over lines */\n"
        "  Truck,  // a bare word\n"
        "  'single \\\"q\\\" \\\\ \\n\\t\\101\\U00e9\\Ud83d\\Ude97',\n"
        "  { name = Racer; \"url\" = \"a;b\"; },\n"
        "  < 0fbd 77 >,\n"
        "  ( nested, () ),\n"
        ")\n";
    ASSERT_TRUE(ReadText(good, &v, &error)) << error;
    ASSERT_EQ(v.kind, Kind::Array);
    // Six values are written; the comma after the last one adds no empty item.
    ASSERT_EQ(v.items.size(), 6u);
    EXPECT_EQ(v.items[0].text, "Racer;https://h/r.car");
    EXPECT_EQ(v.items[1].text, "Truck");
    // \101 is octal for 65, 'A'. The two \U escapes at the end are a surrogate pair and must join
    // into one character: 0xD83D gives 0x3D << 10 = 0xF400, 0xDE97 gives 0x297, and with 0x10000
    // added that is U+1F697, four bytes in UTF-8. Encoding each half alone would give invalid
    // UTF-8.
    EXPECT_EQ(v.items[2].text, "single \"q\" \\ \n\tA\xC3\xA9\xF0\x9F\x9A\x97");
    ASSERT_EQ(v.items[3].kind, Kind::Dictionary);
    // A dictionary keeps its keys and values in two parallel lists in file order: keys[1] is
    // "url", and items[1] is its value.
    EXPECT_EQ(v.items[3].keys, (std::vector<std::string>{"name", "url"}));
    EXPECT_EQ(v.items[3].items[1].text, "a;b");
    ASSERT_EQ(v.items[4].kind, Kind::Data);
    // The space between hex digits is skipped, so "0fbd 77" is three bytes. Data shares the text
    // field with strings, which is why the kind is checked first.
    EXPECT_EQ(v.items[4].text, std::string("\x0f\xbd\x77"));
    ASSERT_EQ(v.items[5].kind, Kind::Array);
    EXPECT_EQ(v.items[5].items[1].items.size(), 0u);
    EXPECT_EQ(DetectPlistForm(reinterpret_cast<const uint8_t*>(good.data()), good.size()), PlistForm::Text);
}

TEST(PropertyList, RefusesBrokenTextWithTheLineOfTheFault)
{
    struct Case {
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "empty"},
        {"  // nothing but a comment\n", "empty"},
        {"(\"a\",\n\"b", "line 2: a string that is never closed"},
        {"(a b)", "expected ',' or ')'"},
        {"(a,\n(b,\n", "line 3: an array that is never closed"},
        {"(a) trailing", "after the end of the list"},
        {"( /* open", "never closed"},
        {"<0fb>", "odd number of hex digits"},
        {"<0fzz>", "hex digits only"},
        {"{ a = b }", "expected ';'"},
        {"{ (x) = b; }", "key that is not a string"},
        {"(\"\\U12\")", "four hex digits"},
        {"<html><body>Not found</body></html>", "hex digits only"},
        {std::string(kPlistMaxDepth + 5, '(') + std::string(kPlistMaxDepth + 5, ')'), "levels deep"},
        {std::string(200000, '('), "levels deep"},
        {std::string("(a\0b)", 5), "\\x00"},
    };
    for (const Case& c : cases) {
        PlistValue v;
        // Starts with old content, to show that a failed read clears the output rather than
        // leaving an earlier result that could be taken for the new one.
        v.text = "stale";
        std::string error;
        EXPECT_FALSE(ReadText(c.text, &v, &error)) << c.text.substr(0, 40);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text.substr(0, 40) << " -> " << error;
        EXPECT_EQ(v.kind, Kind::Other);
        EXPECT_TRUE(v.text.empty());
    }
}

TEST(PropertyList, ReadsTheXmlForm)
{
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<array>\n"
        "  <string>Racer;https://h/r.car</string>\n"
        "  <string>Caf\xC3\xA9 &amp; bar;t.car</string>\n"
        "  <integer>7</integer>\n"
        "  <dict><key>k</key><string>v</string></dict>\n"
        "</array>\n</plist>\n";
    PlistValue v;
    std::string error;
    ASSERT_TRUE(ReadText(xml, &v, &error)) << error;
    EXPECT_EQ(DetectPlistForm(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()), PlistForm::Xml);
    ASSERT_EQ(v.kind, Kind::Array);
    ASSERT_EQ(v.items.size(), 4u);
    EXPECT_EQ(v.items[0].text, "Racer;https://h/r.car");
    EXPECT_EQ(v.items[1].text, "Caf\xC3\xA9 & bar;t.car");
    // Numbers have no kind of their own: an integer keeps its place in the array as Other, so the
    // items after it do not shift.
    EXPECT_EQ(v.items[2].kind, Kind::Other);
    ASSERT_EQ(v.items[3].kind, Kind::Dictionary);
    EXPECT_EQ(v.items[3].keys[0], "k");

    // a NUL inside a string made libplist's own accessor abort the program
    const std::string nul = std::string("<?xml version=\"1.0\"?><plist><array><string>R\0\1ar</string></array></plist>", 73);
    // The literal is built with its length, 73, so that the NUL and the \1 are part of the input.
    // Only the first character of the result is checked; how much of the string is kept after the
    // NUL is left open.
    ASSERT_TRUE(ReadText(nul, &v, &error)) << error;
    ASSERT_EQ(v.items.size(), 1u);
    EXPECT_EQ(v.items[0].kind, Kind::String);
    EXPECT_EQ(v.items[0].text.substr(0, 1), "R");

    // The string element is never closed, so the tags do not match and the XML parser has to
    // refuse the whole text.
    const std::string broken = "<?xml version=\"1.0\"?><plist><array><string>a</array>";
    EXPECT_FALSE(ReadText(broken, &v, &error));
    EXPECT_NE(error.find("not a valid XML property list"), std::string::npos) << error;
}

TEST(PropertyList, ReadsTheBinaryForm)
{
    // "Café;c.car" in UTF-16: marker 0x6n with n the count of 16-bit units
    std::vector<uint8_t> cafe = {0x6A};
    // Binary lists store 16-bit units high byte first, whatever the machine's own order. The ten
    // units here match the A in the marker 0x6A.
    for (const uint16_t unit : {u'C', u'a', u'f', u'\u00e9', u';', u'c', u'.', u'c', u'a', u'r'}) {
        cafe.push_back(static_cast<uint8_t>(unit >> 8));
        cafe.push_back(static_cast<uint8_t>(unit & 0xFF));
    }
    // The last object, 0x10 0x2A, is a one-byte integer, 42. It is there to show that a value of
    // another kind keeps its place among the strings.
    const std::vector<uint8_t> bytes =
        BinaryPlistArray({AsciiPlistObject("Racer;http://a/r.car"), AsciiPlistObject("Truck;t.car"), cafe, {0x10, 0x2A}});
    PlistValue v;
    std::string error;
    ASSERT_TRUE(ReadPropertyList(bytes.data(), bytes.size(), &v, &error)) << error;
    EXPECT_EQ(DetectPlistForm(bytes.data(), bytes.size()), PlistForm::Binary);
    ASSERT_EQ(v.kind, Kind::Array);
    EXPECT_EQ(Strings(v), (std::vector<std::string>{"Racer;http://a/r.car", "Truck;t.car", "Caf\xC3\xA9;c.car", "<4>"}));

    // the trailer's table offset pointed past the end
    std::vector<uint8_t> damaged = bytes;
    // The trailer ends with the table offset as eight bytes, high byte first, so the last byte of
    // the file is its lowest. 255 is already more than this small file's length.
    damaged.back() = 0xFF;
    EXPECT_FALSE(ReadPropertyList(damaged.data(), damaged.size(), &v, &error));
    EXPECT_NE(error.find("binary property list: its offset table lies outside the file"), std::string::npos) << error;
    // Twenty bytes keep the header but are fewer than the 32 the trailer alone takes.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 20);
    EXPECT_FALSE(ReadPropertyList(cut.data(), cut.size(), &v, &error));
}

}  // namespace

// Lists that stand for far more than their bytes, or that never end, are
// refused from their bytes alone, before libplist expands or follows any of
// it: each case would take gigabytes, loop, or overflow the stack.
TEST(PropertyList, BinaryGraphsBeyondTheBoundsAreRefusedBeforeTheyAreExpanded)
{
    const PlistObject leaf = {0, {}, AsciiPlistObject("Racer;r.car")};
    // Builds nested arrays in which object i holds the given number of references to object i + 1,
    // and the last array refers to the leaf. With two copies each level doubles the values:
    // chain(10, 2) stands for 1023 arrays and 1024 strings, 2047 values from 11 objects.
    auto chain = [&](size_t arrays, size_t copies) {
        std::vector<PlistObject> objects;
        for (size_t i = 0; i < arrays; ++i) objects.push_back({0xA, std::vector<uint64_t>(copies, i + 1), {}});
        objects.push_back(leaf);
        return objects;
    };
    // an array of 20 references whose count (an int object after its
    // marker) is made far larger than the file
    std::vector<uint8_t> countPastTheFile = BinaryPlist({{0xA, std::vector<uint64_t>(20, 1), {}}, leaf});
    // Bytes 0 to 7 are the file header, byte 8 is the array's marker and byte 9 the marker of the
    // integer holding the count, so byte 10 is the first byte of the count itself.
    countPastTheFile[10] = 0x7F;
    // The pair of 128 and 129 levels fixes the depth bound exactly: only arrays count as levels,
    // not the string inside the innermost one. In the dictionary case the references are the key
    // first, then the value, so {1, 0} has the leaf as key and the dictionary itself as value.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;  // nullptr: read
    } cases[] = {
        // 40 arrays of two references to the next: 2^40 values in a few hundred bytes
        {"shared references", BinaryPlist(chain(40, 2)), "stand for more than 250000 values"},
        {"shared references within the bound", BinaryPlist(chain(10, 2)), nullptr},
        {"a cycle", BinaryPlist({{0xA, {1}, {}}, {0xA, {0}, {}}}), "a reference cycle"},
        {"an array holding itself", BinaryPlist({{0xA, {0, 1}, {}}, leaf}), "a reference cycle"},
        {"a dictionary holding itself as a value", BinaryPlist({{0xD, {1, 0}, {}}, leaf}), "a reference cycle"},
        {"100000 levels", BinaryPlist(chain(100000, 1)), "nested more than 128 levels deep"},
        {"129 levels", BinaryPlist(chain(129, 1)), "nested more than 128 levels deep"},
        {"128 levels", BinaryPlist(chain(128, 1)), nullptr},
        {"a reference past the table", BinaryPlist({{0xA, {1, 7}, {}}, leaf}), "which the table does not hold"},
        {"a count past the file", countPastTheFile, "more references than the file has room for"},
    };
    for (const auto& c : cases) {
        PlistValue v;
        std::string error;
        const bool read = ReadPropertyList(c.bytes.data(), c.bytes.size(), &v, &error);
        if (c.reason == nullptr) {
            EXPECT_TRUE(read) << c.what << ": " << error;
            continue;
        }
        EXPECT_FALSE(read) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // rfind with position 0 can only match at the start, so this checks that the message
        // begins with the prefix.
        EXPECT_EQ(error.rfind("not a usable binary property list: ", 0), 0u) << error;
    }
}

TEST(PropertyList, XmlNestedBeyondTheBoundIsRefusedBeforeLibplistReadsIt)
{
    // The innermost array also holds a string and an empty <array/>. With 128 levels the list must
    // still be read, so neither that empty element nor the <array> in the comment may count:
    // either one would make it 129.
    auto nested = [](int levels) {
        std::string xml = "<?xml version=\"1.0\"?>\n<!-- <array> in a comment is not counted -->\n<plist version=\"1.0\">";
        for (int i = 0; i < levels; ++i) xml += "<array>";
        xml += "<string>x</string><array/>";
        for (int i = 0; i < levels; ++i) xml += "</array>";
        return xml + "</plist>";
    };
    PlistValue v;
    std::string error;
    for (const int levels : {100000, 130}) {
        const std::string xml = nested(levels);
        EXPECT_FALSE(ReadPropertyList(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), &v, &error)) << levels;
        EXPECT_NE(error.find("nested more than 128 levels deep"), std::string::npos) << levels << ": " << error;
    }
    const std::string deepest = nested(128);
    EXPECT_TRUE(ReadPropertyList(reinterpret_cast<const uint8_t*>(deepest.data()), deepest.size(), &v, &error))
        << error;
}
