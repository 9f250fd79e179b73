// The manual page against the program: its menu entries in their order, the
// window title, the key bounds and the sizes are taken here from the program
// itself, so a change to the program that the manual does not follow fails.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame.h"
#include "commands/commands.h"
#include "program_fixture.h"

namespace {

// One paragraph of the manual: the tag of a .TP paragraph (empty for others)
// and its text, with the roff markup taken out.
struct Paragraph {
    std::string tag;
    std::string text;
};

struct Section {
    std::string name;
    std::vector<Paragraph> paragraphs;
};

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Escapes as the page uses them, turned into the characters a reader sees.
std::string unescape(std::string s) {
    for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"})
        s = replaceAll(s, font, "");
    s = replaceAll(s, "\\(lq", "\"");
    s = replaceAll(s, "\\(rq", "\"");
    s = replaceAll(s, "\\%", "");
    s = replaceAll(s, "\\&", "");
    s = replaceAll(s, "\\-", "-");
    return replaceAll(s, "\\ ", " ");
}

// The arguments of a macro line: words, or "quoted strings" kept whole.
std::vector<std::string> macroArguments(const std::string& rest) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ') {
            ++i;
        } else if (rest[i] == '"') {
            const size_t end = rest.find('"', i + 1);
            args.push_back(rest.substr(i + 1, end - i - 1));
            i = end == std::string::npos ? rest.size() : end + 1;
        } else {
            size_t end = i;
            while (end < rest.size() && (rest[end] != ' ' || rest[end - 1] == '\\'))
                ++end;
            args.push_back(rest.substr(i, end - i));
            i = end;
        }
    }
    return args;
}

// Reads the page into sections of paragraphs, knowing the few man(7) macros
// it uses.
std::vector<Section> readManual(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<Section> sections;
    bool tagNext = false;
    std::string line;
    while (std::getline(in, line)) {
        std::string text = line;
        if (line.rfind(".\\\"", 0) == 0 || line.rfind(".TH", 0) == 0) continue;
        if (sections.empty() && line.rfind(".SH", 0) != 0) continue;  // nothing to hold it yet
        if (line[0] == '.') {
            const size_t space = line.find(' ');
            const std::string macro = line.substr(1, space - 1);
            const std::vector<std::string> args =
                macroArguments(space == std::string::npos ? "" : line.substr(space + 1));
            if (macro == "SH") {
                sections.push_back({unescape(args.empty() ? "" : args[0]), {}});
                for (size_t k = 1; k < args.size(); ++k)
                    sections.back().name += " " + args[k];
                sections.back().paragraphs.push_back({});
                continue;
            }
            if (macro == "PP" || macro == "TP") {
                sections.back().paragraphs.push_back({});
                tagNext = macro == "TP";
                continue;
            }
            // Font macros: .B and .I set their words in one font; the others
            // alternate two fonts with no space between the arguments.
            text.clear();
            const char* separator = macro.size() == 1 ? " " : "";
            for (size_t k = 0; k < args.size(); ++k)
                text += (k > 0 ? separator : "") + args[k];
        }
        Paragraph& paragraph = sections.back().paragraphs.back();
        if (tagNext) {
            paragraph.tag = unescape(text);
            tagNext = false;
        } else {
            paragraph.text += (paragraph.text.empty() ? "" : " ") + unescape(text);
        }
    }
    return sections;
}

const Section& section(const std::vector<Section>& sections, const std::string& name) {
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&](const Section& s) { return s.name == name; });
    if (found != sections.end()) return *found;
    ADD_FAILURE() << "the manual has no section " << name;
    static const Section none;
    return none;
}

std::string wholeText(const Section& s) {
    std::string text;
    for (const Paragraph& p : s.paragraphs)
        text += p.tag + " " + p.text + " ";
    return text;
}

const Paragraph& paragraphTagged(const Section& s, const std::string& tag) {
    const auto found = std::find_if(s.paragraphs.begin(), s.paragraphs.end(),
                                    [&](const Paragraph& p) { return p.tag == tag; });
    if (found != s.paragraphs.end()) return *found;
    ADD_FAILURE() << "section " << s.name << " has no paragraph tagged " << tag;
    static const Paragraph none;
    return none;
}

// The labels of a menu's entries, in order.
std::vector<std::string> labels(const recorder::Menu& menu) {
    std::vector<std::string> result;
    std::transform(menu.entries.begin(), menu.entries.end(), std::back_inserter(result),
                   [](const recorder::MenuEntry& e) { return e.label; });
    return result;
}

// "Red, Green, Blue and White"
std::string spokenList(const std::vector<std::string>& words) {
    std::string list;
    for (size_t k = 0; k < words.size(); ++k)
        list += (k == 0 ? "" : k + 1 == words.size() ? " and " : ", ") + words[k];
    return list;
}

class ManualTest : public ProgramTest {
  protected:
    const std::vector<Section> manual = readManual(GLSKETCH_MANUAL_PAGE);
};

TEST_F(ManualTest, ListsTheMenuEntriesInTheProgramsOrder) {
    buildMenus();
    ASSERT_EQ(recorder::menus.size(), 2u);
    const recorder::Menu& colour = recorder::menus[0];
    const recorder::Menu& main = recorder::menus[1];

    // Each tag names one entry, or several entries that do the same kind of
    // thing as "Line, Triangle, ...". A blank label has a tag of its own.
    std::vector<std::string> described;
    for (const Paragraph& p : section(manual, "MENU").paragraphs) {
        if (p.tag.empty()) continue;
        if (p.tag == "(a blank entry)") {
            described.push_back("");
            continue;
        }
        std::istringstream names(p.tag);
        for (std::string name; std::getline(names, name, ',');)
            described.push_back(name.substr(name.find_first_not_of(' ')));
    }
    EXPECT_EQ(described, labels(main));

    ASSERT_TRUE(!main.entries.empty() && main.entries[0].isSubMenu);
    const std::vector<std::string> colours = labels(colour);
    const Paragraph& submenu = paragraphTagged(section(manual, "MENU"), main.entries[0].label);
    EXPECT_NE(submenu.text.find("submenu with " + spokenList(colours) + ":"), std::string::npos)
        << submenu.text;
}

TEST_F(ManualTest, QuotesTheWindowTitleAndSizeExactly) {
    initialize();
    std::string title;
    for (const recorder::Call& call : recorder::calls)
        if (call.name == "glutCreateWindow") title = call.text;
    ASSERT_FALSE(title.empty());
    int width = 0;
    int height = 0;
    for (const recorder::Call& call : recorder::calls)
        if (call.name == "glutInitWindowSize") {
            width = static_cast<int>(call.args.at(0));
            height = static_cast<int>(call.args.at(1));
        }

    const std::string description = wholeText(section(manual, "DESCRIPTION"));
    EXPECT_NE(description.find("titled \"" + title + "\""), std::string::npos) << description;
    const std::string size = std::to_string(width) + " by " + std::to_string(height) + " pixels";
    EXPECT_NE(description.find(size), std::string::npos) << description;
}

TEST_F(ManualTest, GivesTheKeysTheirStepsAndBounds) {
    const std::string step = std::to_string(CIRCLE_SEGMENTS_STEP);
    const Section& keys = section(manual, "KEYS");
    EXPECT_NE(paragraphTagged(keys, "I").text.find(step + " more sides, up to " +
                                                   std::to_string(CIRCLE_SEGMENTS_MAX) + "."),
              std::string::npos);
    EXPECT_NE(paragraphTagged(keys, "i").text.find(step + " fewer sides, down to " +
                                                   std::to_string(CIRCLE_SEGMENTS_MIN) + "."),
              std::string::npos);
    EXPECT_NE(
        wholeText(keys).find("Circles start with " + std::to_string(circleSegments) + " sides."),
        std::string::npos);
}

TEST_F(ManualTest, GivesTheSizesOfShapesAndOfThePicture) {
    const std::string mouse = wholeText(section(manual, "MOUSE"));
    EXPECT_NE(mouse.find("radius of " + std::to_string(SHAPE_RADIUS) + " pixels"),
              std::string::npos);
    EXPECT_NE(mouse.find(std::to_string(2 * SHAPE_RADIUS) + " pixels long"), std::string::npos);
    const std::string picture = wholeText(section(manual, "THE PICTURE"));
    EXPECT_NE(picture.find("at most " + std::to_string(MAX_SHAPES) + " shapes"), std::string::npos);
}

}  // namespace
