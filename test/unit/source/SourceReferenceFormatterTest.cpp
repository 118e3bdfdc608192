/*
 * These tests compare the complete text printed for an error with the expected lines: position and
 * message, the source line, and the marks below it. A fixture keeps one scanner and one shared
 * name for each source; an error's location carries the name, and the formatter uses it to ask the
 * fixture for the scanner. Sources therefore have to be added before a location in them is made.
 * Offsets given to the fixture count from 0, while the printed lines and columns count from 1.
 */
#include <libsource/Error.h>
#include <libsource/Scanner.h>
#include <libsource/SourceReferenceFormatter.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace dev::corvel
{
namespace
{

class Formatter : public ::testing::Test
{
protected:
    void addSource(std::string const& _name, std::string const& _text)
    {
        // emplace leaves an existing entry as it is, so adding a name twice would keep the first
        // text. The scanner gets the name too, but the formatter finds it by the map key.
        m_scanners.emplace(_name, Scanner(CharStream(_text), _name));
        // A location refers to its source through a shared pointer, so the name is allocated once
        // here and shared by the locations that at() makes.
        m_names[_name] = std::make_shared<std::string const>(_name);
    }
    // The range excludes _end. For a name that was not added, map::at throws and the test fails
    // here instead of inside the formatter.
    SourceLocation at(std::string const& _name, int _start, int _end) { return SourceLocation(_start, _end, m_names.at(_name)); }
    std::string format(Exception const& _error, std::string const& _kind = "Error")
    {
        // The lookup returns a reference into the map, so the scanner that the formatter reads is
        // the fixture's own and is not copied.
        return SourceReferenceFormatter::formatExceptionInformation(
            _error, _kind, [this](std::string const& _name) -> Scanner const& { return m_scanners.at(_name); });
    }
    /// The caret line for a range on a line without tabs.
    static std::string carets(size_t _indent, std::string const& _marks) { return std::string(_indent, ' ') + _marks + "\n"; }

    std::map<std::string, Scanner> m_scanners;
    std::map<std::string, std::shared_ptr<std::string const>> m_names;
};

TEST_F(Formatter, withoutLocationOnlyTheMessageLine)
{
    // An error built without a location prints no position, no source line and no marks.
    EXPECT_EQ(
        format(Error(Error::Warning, "This is a pre-release compiler version, please do not use it in production."), "Warning"),
        "Warning: This is a pre-release compiler version, please do not use it in production.\n");
    // A location without a source name is skipped; so is the message of an exception that has none.
    EXPECT_EQ(format(Error(Error::TypeError, SourceLocation(1, 2, nullptr))), "Error\n");
}

TEST_F(Formatter, caretsFollowTabsAndRangeLength)
{
    addSource("c.cvl", "contract C {\n\tfunction f() {\n\t\tuint abc;\n\t}\n}");
    // "abc" on line 3, after two tabs and "uint ".
    int const abc = int(m_scanners.at("c.cvl").source().find("abc"));
    // Two tabs and "uint " are seven characters, so abc is at column 8; a tab counts as one. The
    // mark line repeats the tabs and uses blanks for the other characters, which keeps the marks
    // under the text at any tab width.
    EXPECT_EQ(format(Error(Error::TypeError, at("c.cvl", abc, abc + 3), "Undeclared identifier.")),
              "c.cvl:3:8: Error: Undeclared identifier.\n\t\tuint abc;\n\t\t     ^-^\n");
    EXPECT_EQ(format(Error(Error::TypeError, at("c.cvl", abc, abc + 1), "x")),
              "c.cvl:3:8: Error: x\n\t\tuint abc;\n\t\t     ^\n");
    // With two characters the carets at both ends meet and no dash is left between them.
    EXPECT_EQ(format(Error(Error::TypeError, at("c.cvl", abc, abc + 2), "x")),
              "c.cvl:3:8: Error: x\n\t\tuint abc;\n\t\t     ^^\n");
    // An empty range still gets one caret, or the reader would see no place at all.
    EXPECT_EQ(format(Error(Error::TypeError, at("c.cvl", abc, abc), "x")), "c.cvl:3:8: Error: x\n\t\tuint abc;\n\t\t     ^\n");
    // Across lines: spaces only, and the first line alone.
    EXPECT_EQ(
        format(Error(Error::TypeError, at("c.cvl", abc, abc + 9), "x")),
        "c.cvl:3:8: Error: x\n\t\tuint abc;\n       ^ (Relevant source part starts here and spans across multiple lines).\n");
}

TEST_F(Formatter, longRangesAndLongLinesAreShortened)
{
    std::string line;
    // The letters repeat after 26, so neighbouring pieces differ and a cut at the wrong offset
    // changes the expected text.
    for (int i = 0; i < 200; ++i)
        line += char('a' + i % 26);
    addSource("l.cvl", "x\n" + line + "\n");
    int const lineStart = 2;

    // 150 characters stay as they are.
    addSource("e.cvl", line.substr(0, 150));
    // The two carets and 148 dashes together cover the 150 characters.
    EXPECT_EQ(format(Error(Error::TypeError, at("e.cvl", 0, 150), "m")),
              "e.cvl:1:1: Error: m\n" + line.substr(0, 150) + "\n" + carets(0, "^" + std::string(148, '-') + "^"));

    // 151: the first and last 35 characters of the range around the gap; the line is then short enough.
    std::string const longLine = line.substr(0, 180);
    addSource("m.cvl", longLine);
    // The range starts at 5 and ends at 156. Kept are characters 0 to 39, which are the 5 before
    // the range and its first 35, and then those from 121 on, where its last 35 begin. That leaves
    // 40 + 5 + 59 = 104 characters.
    std::string const cut = longLine.substr(0, 5 + 35) + " ... " + longLine.substr(5 + 151 - 35);
    // The marks cover the shortened range, 35 + 5 + 35 = 75 characters: two carets and 73 dashes.
    EXPECT_EQ(format(Error(Error::TypeError, at("m.cvl", 5, 5 + 151), "m")),
              "m.cvl:1:6: Error: m\n" + cut + "\n" + carets(5, "^" + std::string(73, '-') + "^"));

    // A short range on a long line: the range alone, between gaps.
    EXPECT_EQ(format(Error(Error::TypeError, at("l.cvl", lineStart + 100, lineStart + 103), "m")),
              "l.cvl:2:101: Error: m\n ... " + line.substr(100, 3) + " ... \n" + carets(5, "^-^"));
}

TEST_F(Formatter, secondaryLocationsCloseWithAnEmptyLine)
{
    addSource("a.cvl", "uint x;\nuint x;\n");
    addSource("b.cvl", "bool x;");
    SecondarySourceLocation secondary;
    // append can be chained, and the entries are printed in the order in which they were added.
    secondary.append("The previous declaration is here:", at("a.cvl", 5, 6)).append("And here:", at("b.cvl", 5, 6));
    // The second line starts at offset 8, so its x is at 13, while the earlier declaration's x is
    // at 5.
    Error error(Error::DeclarationError, at("a.cvl", 13, 14), "Identifier already declared.");
    // The secondary locations are attached to the finished error as extra exception data, from
    // which the formatter reads them.
    error << errinfo_secondarySourceLocation(secondary);
    // Secondary entries show their own text after the position, without the kind that the first
    // line carries.
    EXPECT_EQ(format(error, "DeclarationError"), "a.cvl:2:6: DeclarationError: Identifier already declared.\n"
                                                 "uint x;\n"
                                                 "     ^\n"
                                                 "a.cvl:1:6: The previous declaration is here:\n"
                                                 "uint x;\n"
                                                 "     ^\n"
                                                 "b.cvl:1:6: And here:\n"
                                                 "bool x;\n"
                                                 "     ^\n"
                                                 "\n");
}

} // namespace
} // namespace dev::corvel
