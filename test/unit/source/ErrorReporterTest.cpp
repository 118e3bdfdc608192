/*
 * Tests how diagnostics are collected and limited. A reporter writes into an ErrorList owned by
 * the caller, so the tests call the reporter and then inspect the list. Its counters for warnings
 * and errors are separate from the list and decide when a notice replaces a message or a
 * FatalError is thrown. The last test builds Error objects directly, to show what they carry
 * without a reporter.
 */
#include <libsource/ErrorReporter.h>

#include <gtest/gtest.h>

#include <string>

namespace dev::corvel
{
namespace
{

// Null means that no location was attached, which differs from an attached location that is empty.
SourceLocation const* locationOf(Error const& _error)
{
    return boost::get_error_info<errinfo_sourceLocation>(_error);
}

// Needs a non-empty list whose last entry has a comment. The reference points into that entry, so
// it must not be used once the entry is gone.
std::string const& lastMessage(ErrorList const& _errors)
{
    return *_errors.back()->comment();
}

TEST(ErrorReporter, keeps255WarningsAndANotice)
{
    ErrorList errors;
    ErrorReporter reporter(errors);
    for (int i = 0; i < 255; ++i)
        reporter.warning("w" + std::to_string(i));
    ASSERT_EQ(errors.size(), 255u);
    EXPECT_EQ(lastMessage(errors), "w254");

    // The 256th warning is replaced by the notice: its text and its location are both dropped.
    reporter.warning(SourceLocation(1, 2, nullptr), "the 256th");
    ASSERT_EQ(errors.size(), 256u);
    EXPECT_EQ(lastMessage(errors), "There are more than 256 warnings. Ignoring the rest.");
    EXPECT_EQ(errors.back()->type(), Error::Warning);
    EXPECT_EQ(locationOf(*errors.back()), nullptr);
    EXPECT_TRUE(Error::containsOnlyWarnings(errors));

    reporter.warning("the 257th");
    // Later warnings vanish without a second notice, so the size stays at 256.
    EXPECT_EQ(errors.size(), 256u);

    // Errors are counted apart from warnings.
    reporter.typeError(SourceLocation(), "an error");
    EXPECT_EQ(errors.size(), 257u);
    EXPECT_FALSE(Error::containsOnlyWarnings(errors));

    // The counters outlive the list.
    reporter.clear();
    EXPECT_TRUE(reporter.errors().empty());
    reporter.warning("after clearing");
    // The list is empty again, but the count is still past the limit and the new warning is
    // dropped.
    EXPECT_TRUE(errors.empty());
}

TEST(ErrorReporter, abortsAfter256Errors)
{
    ErrorList errors;
    ErrorReporter reporter(errors);
    for (int i = 0; i < 256; ++i)
        reporter.error(i % 2 ? Error::SyntaxError : Error::DeclarationError, SourceLocation(), "e" + std::to_string(i));
    ASSERT_EQ(errors.size(), 256u);
    EXPECT_EQ(lastMessage(errors), "e255");

    EXPECT_THROW(reporter.parserError(SourceLocation(), "the 257th"), FatalError);
    ASSERT_EQ(errors.size(), 257u);
    // The notice is itself a warning and takes the place of the refused error, whose text is lost.
    EXPECT_EQ(errors.back()->type(), Error::Warning);
    EXPECT_EQ(lastMessage(errors), "There are more than 256 errors. Aborting.");

    EXPECT_THROW(reporter.typeError(SourceLocation(), "the 258th"), FatalError);
    // Unlike the warning limit, each further error adds the notice again before throwing.
    ASSERT_EQ(errors.size(), 258u);
    EXPECT_EQ(lastMessage(errors), "There are more than 256 errors. Aborting.");

    // Warnings still have room.
    reporter.warning("w");
    EXPECT_EQ(errors.size(), 259u);
}

TEST(ErrorReporter, recordsKindLocationsAndMessage)
{
    ErrorList errors;
    ErrorReporter reporter(errors);
    auto const name = std::make_shared<std::string const>("a.cvl");
    SecondarySourceLocation secondary;
    secondary.append("Other declaration is here:", SourceLocation(7, 9, name));

    reporter.declarationError(SourceLocation(1, 4, name), secondary, "Identifier already declared.");
    reporter.docstringParsingError("");
    // A fatal error is recorded before the throw, which is why the list below holds three entries.
    EXPECT_THROW(reporter.fatalTypeError(SourceLocation(2, 3, name), "fatal"), FatalError);

    ASSERT_EQ(errors.size(), 3u);
    Error const& declaration = *errors[0];
    EXPECT_EQ(declaration.type(), Error::DeclarationError);
    EXPECT_EQ(declaration.typeName(), "DeclarationError");
    EXPECT_STREQ(declaration.what(), "Identifier already declared.");
    ASSERT_NE(locationOf(declaration), nullptr);
    EXPECT_EQ(*locationOf(declaration), SourceLocation(1, 4, name));
    auto const* secondaryInfo = boost::get_error_info<errinfo_secondarySourceLocation>(declaration);
    ASSERT_NE(secondaryInfo, nullptr);
    ASSERT_EQ(secondaryInfo->infos.size(), 1u);
    EXPECT_EQ(secondaryInfo->infos[0].first, "Other declaration is here:");

    // The reporter attaches location and message even when they are empty.
    Error const& docstring = *errors[1];
    EXPECT_EQ(docstring.typeName(), "DocstringParsingError");
    // Separates an attached but empty location from a missing one, for which locationOf returns
    // null.
    ASSERT_NE(locationOf(docstring), nullptr);
    EXPECT_TRUE(locationOf(docstring)->isEmpty());
    ASSERT_NE(docstring.comment(), nullptr);
    EXPECT_EQ(*docstring.comment(), "");

    EXPECT_EQ(errors[2]->type(), Error::TypeError);
    EXPECT_EQ(*errors[2]->comment(), "fatal");
}

TEST(ErrorReporter, assignmentCopiesTheOtherList)
{
    ErrorList first;
    ErrorList second;
    ErrorReporter a(first);
    ErrorReporter b(second);
    a.warning("from a");
    b.syntaxError(SourceLocation(), "from b");
    // Replaces the contents of the first list; "from a" is gone afterwards. Both reporters keep
    // their own lists.
    a = b;
    ASSERT_EQ(first.size(), 1u);
    // The entries are pointers, so equality means that both lists share one Error object and that
    // it was not cloned.
    EXPECT_EQ(first[0], second[0]);
    ErrorReporter& same = a;
    // Clearing the target before copying would empty the list here, so self-assignment has to
    // leave it alone.
    a = same;
    EXPECT_EQ(first.size(), 1u);
}

TEST(Error, constructorsAttachOnlyWhatTheyAreGiven)
{
    Error const bare(Error::Warning);
    EXPECT_EQ(bare.comment(), nullptr);
    EXPECT_EQ(locationOf(bare), nullptr);

    // The empty description is attached but the empty location is not, whereas a reporter attaches
    // both.
    Error const emptyDescription(Error::Warning, std::string(), SourceLocation());
    ASSERT_NE(emptyDescription.comment(), nullptr);
    EXPECT_EQ(*emptyDescription.comment(), "");
    EXPECT_EQ(locationOf(emptyDescription), nullptr);

    // This constructor takes the location before the text. A location with positions but no source
    // still counts as given.
    Error const located(Error::ParserError, SourceLocation(3, 5, nullptr), "text");
    EXPECT_EQ(located.typeName(), "ParserError");
    ASSERT_NE(locationOf(located), nullptr);
    EXPECT_EQ(locationOf(located)->end, 5);
    EXPECT_STREQ(located.what(), "text");

    // The constructor is what throws.
    EXPECT_THROW(Error(static_cast<Error::Type>(6)), InternalCompilerError); // NOLINT(bugprone-throw-keyword-missing)

    // An empty list holds nothing other than warnings, so the answer is true.
    EXPECT_TRUE(Error::containsOnlyWarnings({}));
}

} // namespace
} // namespace dev::corvel
