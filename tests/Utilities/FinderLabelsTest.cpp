// Finder labels from a tag list under a temporary HOME, in binary and XML form, and the built-in table.
#include "Utilities/FinderLabels.h"

#include "Platform/Log.h"
#include "Support/TestEnvironment.h"
#include "Utilities/PropertyLists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace std::string_literals;

namespace {

// Tag lists are written where finderLabels looks for them under the test's HOME, and both the
// returned labels and the captured log lines are compared. The tags sit under values,
// FinderTagDict, value, FinderTags, given as XML text here and built by tagList and tag for the
// binary form. In a tag, n is the name and l the optional label number. With true as its argument,
// finderLabels leaves out tags that carry a built-in name.
const char* const kRedAndWork = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>values</key><dict><key>FinderTagDict</key><dict><key>value</key><dict>
<key>FinderTags</key><array>
<dict><key>n</key><string>Red</string><key>l</key><integer>6</integer></dict>
<dict><key>n</key><string>Work</string></dict>
</array></dict></dict></dict></dict></plist>)";

// This makes the folders but not the file, so a test can write the file, put something else there
// or leave it absent.
std::string tagListPath(const TestEnvironment& env) {
    const std::string path = env.home() + kFinderTagListFile;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return path;
}

// The log is given the address of this object's own vector, so the destructor must detach it
// before the vector goes. For the same reason a copy would not be the one receiving lines, and an
// inner Capture would end the outer one's recording when destroyed.
struct Capture {
    std::vector<Log::Captured> lines;
    Capture() { Log::setCapture(&lines); }
    ~Capture() { Log::setCapture(nullptr); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : lines) {
            out.push_back(line.message);
        }
        return out;
    }
};

// wrap makes a dictionary with one key, and the nested calls build from the inside out to the same
// four levels as the XML text.
PlistValue tagList(std::vector<PlistValue> tags) {
    auto wrap = [](std::string key, PlistValue inner) {
        PlistDictionary d;
        d.entries.push_back({std::move(key), std::move(inner)});
        return PlistValue{std::move(d)};
    };
    return wrap("values",
                wrap("FinderTagDict", wrap("value", wrap("FinderTags", PlistValue{PlistArray{tags}}))));
}

// Without a label the "l" key is left out entirely, as for Work in the XML. The label is any
// property-list value, so a test can also pass text where a number belongs.
PlistValue tag(std::string name, std::optional<PlistValue> label) {
    PlistDictionary d;
    d.entries.push_back({"n", PlistValue{std::move(name)}});
    if (label) {
        d.entries.push_back({"l", *label});
    }
    return PlistValue{std::move(d)};
}

// The position in this list is the label number: None is 0, Purple 3, Red 6.
const char* const kDefaults = "[None, Gray, Green, Purple, Blue, Yellow, Red, Orange]";

} // namespace

TEST(FinderLabels, ReadsTheTagListInItsOrder) {
    TestEnvironment env;
    writeFile(tagListPath(env), kRedAndWork);
    // Capturing starts after the file is written, so the lines compared below come from
    // finderLabels.
    Capture capture;

    const auto all = finderLabels(false);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "Red");
    ASSERT_TRUE(all[0].color);
    EXPECT_EQ(all[0].color->hex, "#F15B5B");
    EXPECT_EQ(all[0].color->name, "Red");
    EXPECT_EQ(all[1], FinderTag("Work", std::nullopt));
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{
                                      "trying to get labels. custom-only=[false]",
                                      "extracted data from plist. labels=[{l = 6; n = Red;}, {n = Work;}]",
                                  }));
    EXPECT_EQ(capture.lines[0].severity, Severity::debug);

    // Captured lines pile up across calls; clearing them makes index 2 below the third line of the
    // second call.
    capture.lines.clear();
    EXPECT_EQ(finderLabels(true), (std::vector<FinderTag>{FinderTag("Work", std::nullopt)}));
    ASSERT_EQ(capture.lines.size(), 3u);
    EXPECT_EQ(capture.lines[2].message, "removing default labels from results. default-labels="s + kDefaults);
}

TEST(FinderLabels, BinaryListAndLabelNumbersOutOfRange) {
    TestEnvironment env;
    const auto bytes = binaryPropertyList(tagList({
        tag("Purple", PlistValue{std::int64_t{3}}),
        tag("Nine", PlistValue{std::int64_t{9}}),
        tag("Negative", PlistValue{std::int64_t{-1}}),
        tag("Text", PlistValue{"4"s}),
        tag("None", PlistValue{std::int64_t{0}}),
    }));
    ASSERT_TRUE(bytes);
    writeFile(tagListPath(env), *bytes);

    const auto labels = finderLabels(false);
    // A bad label number costs a tag its color, not its place: 9, -1 and the text "4" give tags
    // without one.
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[0].color, Color("#B26AE2", "Purple"));
    EXPECT_EQ(labels[0].color->name, "Purple");
    EXPECT_EQ(labels[1].color, std::nullopt);
    EXPECT_EQ(labels[2].color, std::nullopt);
    EXPECT_EQ(labels[3].color, std::nullopt);
    ASSERT_TRUE(labels[4].color);
    // Label 0 does have a color, but that color's name is empty.
    EXPECT_EQ(labels[4].color->name, "");
    EXPECT_EQ(finderLabels(true).size(), 3u); // Purple and None are built-in names
}

TEST(FinderLabels, FallsBackToTheBuiltInLabels) {
    TestEnvironment env;
    // The FIFO has no writer, so an ordinary blocking open for reading would hang there; the
    // labels must come back regardless.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"no file", [](const std::string&) {}},
        {"not a property list", [](const std::string& p) { writeFile(p, "{ unbalanced"); }},
        {"another shape", [](const std::string& p) { writeFile(p, "{ values = ( a ); }"); }},
        {"a FIFO in its place", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        const std::string path = tagListPath(env);
        // The cases share one environment, so what the previous one left must go first; mkfifo
        // fails on a path that exists.
        std::filesystem::remove(path);
        c.make(path);
        // A new Capture per case starts with no lines, which the count of two below relies on.
        Capture capture;
        const auto labels = finderLabels(false);
        ASSERT_EQ(labels.size(), 8u) << c.what;
        EXPECT_EQ(labels[0].name, "None");
        EXPECT_EQ(labels[0].color->hex, "#FFFFFF");
        EXPECT_EQ(labels[0].color->name, "");
        EXPECT_EQ(labels[7].name, "Orange");
        EXPECT_EQ(labels[7].color->hex, "#F79A39");
        EXPECT_EQ(labels[7].color->name, "Orange");
        ASSERT_EQ(capture.lines.size(), 2u) << c.what;
        EXPECT_EQ(capture.lines[1].severity, Severity::info);
        EXPECT_EQ(capture.lines[1].message,
                  "failed to read finder's plist for custom labels. looks like we are stuck with defaults. "
                  "defaults="s +
                      kDefaults);
        // The fallback consists of built-in labels alone, so removing those leaves nothing.
        EXPECT_TRUE(finderLabels(true).empty()) << c.what;
    }
}
