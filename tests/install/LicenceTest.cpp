// The licence as a distribution reads it: LICENSE at the root is MIT, the
// package's copyright file (Debian's machine-readable form) gives every Files
// paragraph a licence whose text is written out in a paragraph of its own,
// and the README says which licence it is.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string SourceFile(const std::string& relative)
{
    std::string root = __FILE__;
    root = root.substr(0, root.rfind("/tests/"));
    const auto bytes = ReadFileBytes(root + "/" + relative);
    return std::string(bytes.begin(), bytes.end());
}

// The copyright file's paragraphs, each as its fields; a continuation line
// (one starting with a space) belongs to the field above it.
std::vector<std::map<std::string, std::string>> Paragraphs(const std::string& text)
{
    std::vector<std::map<std::string, std::string>> paragraphs(1);
    std::string field;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            if (!paragraphs.back().empty()) paragraphs.emplace_back();
            continue;
        }
        if (line[0] == ' ' && !field.empty()) {
            paragraphs.back()[field] += "\n" + line;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        field = line.substr(0, colon);
        const size_t value = line.find_first_not_of(' ', colon + 1);
        paragraphs.back()[field] = value == std::string::npos ? std::string() : line.substr(value);
    }
    if (paragraphs.back().empty()) paragraphs.pop_back();
    return paragraphs;
}

}  // namespace

TEST(Licence, TheRootTheCopyrightFileAndTheReadmeNameMit)
{
    const std::string licence = SourceFile("LICENSE");
    EXPECT_EQ(licence.rfind("MIT License\n", 0), 0u);
    EXPECT_NE(licence.find("Permission is hereby granted, free of charge"), std::string::npos);

    const auto paragraphs = Paragraphs(SourceFile("install/debian/copyright"));
    ASSERT_FALSE(paragraphs.empty());
    EXPECT_EQ(paragraphs[0].count("Format"), 1u) << "the header paragraph names the machine-readable format";
    std::map<std::string, std::string> texts;  // licence name -> its full text, from the stand-alone paragraphs
    std::vector<std::string> named;
    bool coversEverything = false;
    for (const auto& paragraph : paragraphs) {
        const auto licenceField = paragraph.find("License");
        if (licenceField == paragraph.end()) continue;
        const std::string& value = licenceField->second;
        const std::string name = value.substr(0, value.find('\n'));
        if (paragraph.count("Files")) {
            named.push_back(name);
            if (paragraph.at("Files") == "*") coversEverything = true;
            EXPECT_EQ(paragraph.count("Copyright"), 1u) << "Files: " << paragraph.at("Files");
        }
        if (value.find('\n') != std::string::npos) texts[name] = value;
    }
    EXPECT_TRUE(coversEverything) << "no Files: * paragraph";
    for (const std::string& name : named) {
        EXPECT_EQ(name, "Expat") << "Debian's name for the MIT licence";
        ASSERT_TRUE(texts.count(name)) << name << " has no paragraph with its text";
        EXPECT_NE(texts[name].find("Permission is hereby granted, free of charge"), std::string::npos);
    }

    const std::string readme = SourceFile("README.md");
    const size_t section = readme.find("\n## Licence\n");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(readme.find("MIT", section), std::string::npos);
}
