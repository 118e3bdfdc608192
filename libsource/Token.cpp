/*
 * Holds the token table and answers from it: the text, name and precedence of a token and, for a
 * word of source text, the token it stands for. A lookup by token is an array index checked in
 * `info`, while a lookup by word uses a map built from the keyword rows. `fromIdentifierOrKeyword`
 * adds type names with sizes, such as `uint256`, by splitting them into a base keyword and
 * numbers. `ElementaryTypeNameToken` takes such a token with its sizes, asserts that they fit and
 * writes the full name back.
 */
#include <libsource/Token.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <unordered_map>

namespace dev::corvel
{

namespace
{

// One row of the table. For the sized types `text` is a pattern such as `uintM`, whose tail
// `ElementaryTypeNameToken::toString` replaces with the numbers.
struct TokenInfo
{
    Token::Value value;
    char const* name;
    /// Null for the tokens that have no fixed text.
    char const* text;
    // A larger number binds tighter: `*` has 13 and `+` has 12. Tokens that take no part in this,
    // such as `!` and `++`, have 0.
    uint8_t precedence;
    // Marks the rows that `keywordByName` can find. `EOS`, `ILLEGAL` and `intM` have a text but
    // not the mark, so a name spelled like one of them stays an identifier.
    bool keyword;
};

/// The class of a token in the table below: a keyword, or any other token.
constexpr bool K = true;
constexpr bool T = false;

// clang-format off
constexpr std::array<TokenInfo, Token::NUM_TOKENS> c_tokens{{
    {Token::EOS, "EOS", "EOS", 0, T},
    {Token::LParen, "LParen", "(", 0, T},
    {Token::RParen, "RParen", ")", 0, T},
    {Token::LBrack, "LBrack", "[", 0, T},
    {Token::RBrack, "RBrack", "]", 0, T},
    {Token::LBrace, "LBrace", "{", 0, T},
    {Token::RBrace, "RBrace", "}", 0, T},
    {Token::Colon, "Colon", ":", 0, T},
    {Token::Semicolon, "Semicolon", ";", 0, T},
    {Token::Period, "Period", ".", 0, T},
    {Token::Conditional, "Conditional", "?", 3, T},
    {Token::Arrow, "Arrow", "=>", 0, T},

    {Token::Assign, "Assign", "=", 2, T},
    {Token::AssignBitOr, "AssignBitOr", "|=", 2, T},
    {Token::AssignBitXor, "AssignBitXor", "^=", 2, T},
    {Token::AssignBitAnd, "AssignBitAnd", "&=", 2, T},
    {Token::AssignShl, "AssignShl", "<<=", 2, T},
    {Token::AssignSar, "AssignSar", ">>=", 2, T},
    {Token::AssignShr, "AssignShr", ">>>=", 2, T},
    {Token::AssignAdd, "AssignAdd", "+=", 2, T},
    {Token::AssignSub, "AssignSub", "-=", 2, T},
    {Token::AssignMul, "AssignMul", "*=", 2, T},
    {Token::AssignDiv, "AssignDiv", "/=", 2, T},
    {Token::AssignMod, "AssignMod", "%=", 2, T},

    {Token::Comma, "Comma", ",", 1, T},
    {Token::Or, "Or", "||", 4, T},
    {Token::And, "And", "&&", 5, T},
    {Token::BitOr, "BitOr", "|", 8, T},
    {Token::BitXor, "BitXor", "^", 9, T},
    {Token::BitAnd, "BitAnd", "&", 10, T},
    {Token::SHL, "SHL", "<<", 11, T},
    {Token::SAR, "SAR", ">>", 11, T},
    {Token::SHR, "SHR", ">>>", 11, T},
    {Token::Add, "Add", "+", 12, T},
    {Token::Sub, "Sub", "-", 12, T},
    {Token::Mul, "Mul", "*", 13, T},
    {Token::Div, "Div", "/", 13, T},
    {Token::Mod, "Mod", "%", 13, T},
    {Token::Exp, "Exp", "**", 14, T},

    {Token::Equal, "Equal", "==", 6, T},
    {Token::NotEqual, "NotEqual", "!=", 6, T},
    {Token::LessThan, "LessThan", "<", 7, T},
    {Token::GreaterThan, "GreaterThan", ">", 7, T},
    {Token::LessThanOrEqual, "LessThanOrEqual", "<=", 7, T},
    {Token::GreaterThanOrEqual, "GreaterThanOrEqual", ">=", 7, T},

    {Token::Not, "Not", "!", 0, T},
    {Token::BitNot, "BitNot", "~", 0, T},
    {Token::Inc, "Inc", "++", 0, T},
    {Token::Dec, "Dec", "--", 0, T},

    {Token::Delete, "Delete", "delete", 0, K},
    {Token::Anonymous, "Anonymous", "anonymous", 0, K},
    {Token::As, "As", "as", 0, K},
    {Token::Assembly, "Assembly", "assembly", 0, K},
    {Token::Break, "Break", "break", 0, K},
    {Token::Constant, "Constant", "constant", 0, K},
    {Token::Continue, "Continue", "continue", 0, K},
    {Token::Contract, "Contract", "contract", 0, K},
    {Token::Do, "Do", "do", 0, K},
    {Token::Else, "Else", "else", 0, K},
    {Token::Enum, "Enum", "enum", 0, K},
    {Token::Event, "Event", "event", 0, K},
    {Token::External, "External", "external", 0, K},
    {Token::For, "For", "for", 0, K},
    {Token::Function, "Function", "function", 0, K},
    {Token::Hex, "Hex", "hex", 0, K},
    {Token::If, "If", "if", 0, K},
    {Token::Indexed, "Indexed", "indexed", 0, K},
    {Token::Interface, "Interface", "interface", 0, K},
    {Token::Internal, "Internal", "internal", 0, K},
    {Token::Import, "Import", "import", 0, K},
    {Token::Is, "Is", "is", 0, K},
    {Token::Library, "Library", "library", 0, K},
    {Token::Mapping, "Mapping", "mapping", 0, K},
    {Token::Memory, "Memory", "memory", 0, K},
    {Token::Modifier, "Modifier", "modifier", 0, K},
    {Token::New, "New", "new", 0, K},
    {Token::Payable, "Payable", "payable", 0, K},
    {Token::Public, "Public", "public", 0, K},
    {Token::Pragma, "Pragma", "pragma", 0, K},
    {Token::Private, "Private", "private", 0, K},
    {Token::Pure, "Pure", "pure", 0, K},
    {Token::Return, "Return", "return", 0, K},
    {Token::Returns, "Returns", "returns", 0, K},
    {Token::Storage, "Storage", "storage", 0, K},
    {Token::Struct, "Struct", "struct", 0, K},
    {Token::Throw, "Throw", "throw", 0, K},
    {Token::Using, "Using", "using", 0, K},
    {Token::Var, "Var", "var", 0, K},
    {Token::View, "View", "view", 0, K},
    {Token::While, "While", "while", 0, K},

    {Token::SubPim, "SubPim", "pim", 0, K},
    {Token::SubDrel, "SubDrel", "drel", 0, K},
    {Token::SubLomb, "SubLomb", "lomb", 0, K},
    {Token::SubQuarn, "SubQuarn", "quarn", 0, K},
    {Token::SubSecond, "SubSecond", "seconds", 0, K},
    {Token::SubMinute, "SubMinute", "minutes", 0, K},
    {Token::SubHour, "SubHour", "hours", 0, K},
    {Token::SubDay, "SubDay", "days", 0, K},
    {Token::SubWeek, "SubWeek", "weeks", 0, K},
    {Token::SubYear, "SubYear", "years", 0, K},

    {Token::Int, "Int", "int", 0, K},
    {Token::UInt, "UInt", "uint", 0, K},
    {Token::Bytes, "Bytes", "bytes", 0, K},
    {Token::Byte, "Byte", "byte", 0, K},
    {Token::String, "String", "string", 0, K},
    {Token::Identity, "Identity", "identity", 0, K},
    {Token::Bool, "Bool", "bool", 0, K},
    {Token::Fixed, "Fixed", "fixed", 0, K},
    {Token::UFixed, "UFixed", "ufixed", 0, K},
    {Token::IntM, "IntM", "intM", 0, T},
    {Token::UIntM, "UIntM", "uintM", 0, T},
    {Token::BytesM, "BytesM", "bytesM", 0, T},
    {Token::FixedMxN, "FixedMxN", "fixedMxN", 0, T},
    {Token::UFixedMxN, "UFixedMxN", "ufixedMxN", 0, T},
    {Token::TypesEnd, "TypesEnd", nullptr, 0, T},

    {Token::TrueLiteral, "TrueLiteral", "true", 0, K},
    {Token::FalseLiteral, "FalseLiteral", "false", 0, K},
    {Token::Number, "Number", nullptr, 0, T},
    {Token::StringLiteral, "StringLiteral", nullptr, 0, T},
    {Token::CommentLiteral, "CommentLiteral", nullptr, 0, T},
    {Token::Identifier, "Identifier", nullptr, 0, T},

    {Token::Abstract, "Abstract", "abstract", 0, K},
    {Token::After, "After", "after", 0, K},
    {Token::Case, "Case", "case", 0, K},
    {Token::Catch, "Catch", "catch", 0, K},
    {Token::Default, "Default", "default", 0, K},
    {Token::Final, "Final", "final", 0, K},
    {Token::In, "In", "in", 0, K},
    {Token::Inline, "Inline", "inline", 0, K},
    {Token::Let, "Let", "let", 0, K},
    {Token::Match, "Match", "match", 0, K},
    {Token::NullLiteral, "NullLiteral", "null", 0, K},
    {Token::Of, "Of", "of", 0, K},
    {Token::Relocatable, "Relocatable", "relocatable", 0, K},
    {Token::Static, "Static", "static", 0, K},
    {Token::Switch, "Switch", "switch", 0, K},
    {Token::Try, "Try", "try", 0, K},
    {Token::Type, "Type", "type", 0, K},
    {Token::TypeOf, "TypeOf", "typeof", 0, K},

    {Token::Illegal, "Illegal", "ILLEGAL", 0, T},
    {Token::Whitespace, "Whitespace", nullptr, 0, T},
}};
// clang-format on

/// Every entry stands at the index of its own value, so the table can be indexed by token.
constexpr bool tableIsInOrder()
{
    // A row left out would leave the last element with the value 0, which cannot match its index,
    // so missing rows are caught as well as swapped ones.
    for (size_t i = 0; i < c_tokens.size(); ++i)
        if (c_tokens[i].value != i)
            return false;
    return true;
}
// The count is written out, so adding a token means changing it here as well as adding its row.
static_assert(c_tokens.size() == 141 && tableIsInOrder());

/// The compound assignments lie in the order of their binary operators, this far before them.
constexpr int c_assignmentToBinaryOffset = Token::BitOr - Token::AssignBitOr;
// From `|=` to `|` it is eleven compound assignments plus `,`, `||` and `&&`, which makes 14. The
// check covers the first and the last pair; within the two groups the order has to be kept the
// same by hand.
static_assert(c_assignmentToBinaryOffset == 14 && Token::AssignMod + c_assignmentToBinaryOffset == Token::Mod);

// `NUM_TOKENS` is the size of the table and no token, so the assertion keeps the index within the
// array.
TokenInfo const& info(Token::Value _token)
{
    internalAssert(_token < Token::NUM_TOKENS, "");
    return c_tokens[_token];
}

} // namespace

// Null for tokens such as `Number` and `Identifier`, so a caller has to check before making a
// string of the result.
char const* Token::toString(Value _token)
{
    return info(_token).text;
}

char const* Token::name(Value _token)
{
    return info(_token).name;
}

// Gives a printable string even where `toString` is null: `Token::Add` gives `+`, and
// `Token::Number` falls back to its name, `Number`.
std::string Token::friendlyName(Value _token)
{
    TokenInfo const& entry = info(_token);
    char const* text = entry.text ? entry.text : entry.name;
    internalAssert(text, "");
    return text;
}

int Token::precedence(Value _token)
{
    return info(_token).precedence;
}

// `+=` is at index 19, and 19 + 14 = 33 is `+`. Plain `=` has no binary operator and is refused,
// because 12 + 14 = 26 would be `&&`.
Token::Value Token::AssignmentToBinaryOp(Value _op)
{
    internalAssert(isAssignmentOp(_op) && _op != Assign, "");
    return static_cast<Value>(_op + c_assignmentToBinaryOffset);
}

// The match is exact, including case. `Identifier` as the result means that the word is no
// keyword.
Token::Value Token::keywordByName(std::string const& _name)
{
    // Built on the first call, and the language makes concurrent first callers wait for it. The
    // keys are views of the string literals in the table, which live as long as the program, so no
    // text is copied.
    static std::unordered_map<std::string_view, Value> const keywords = []
    {
        std::unordered_map<std::string_view, Value> map;
        for (TokenInfo const& entry : c_tokens)
            if (entry.keyword)
                map.emplace(entry.text, entry.value);
        return map;
    }();
    auto const it = keywords.find(_name);
    return it == keywords.end() ? Identifier : it->second;
}

// Returns -1 for an empty range, for anything but digits and for a number that does not fit into
// 32 bits. Callers can therefore reject bad input with their ordinary range test.
int Token::parseSize(std::string::const_iterator _begin, std::string::const_iterator _end)
{
    // Only digits are accepted: no sign, no blanks. Leading zeros are fine.
    if (_begin == _end)
        return -1;
    int32_t value = 0;
    // Dereferencing needs a non-empty range, which the test above ensures. `std::from_chars` works
    // on pointers, and the characters of a string are contiguous.
    char const* first = &*_begin;
    char const* last = first + (_end - _begin);
    // `std::from_chars` would accept a minus for a signed type, so signs are turned away first.
    if (*first == '-' || *first == '+')
        return -1;
    auto const [end, error] = std::from_chars(first, last, value);
    // `error` is set when the number is too large, as for 99999999999; `end` stops short of `last`
    // when something follows the digits, as in `12a`.
    if (error != std::errc() || end != last)
        return -1;
    return value;
}

// Splits the name at its first digit; without one it is only looked up as a keyword. `uint256`
// gives the base `uint` and m = 256. A size that does not fit is no error here: `uint7` and
// `bytes33` become ordinary identifiers.
std::tuple<Token::Value, unsigned, unsigned> Token::fromIdentifierOrKeyword(std::string const& _literal)
{
    auto const positionM = std::find_if(_literal.begin(), _literal.end(), isAsciiDigit);
    if (positionM == _literal.end())
        return {keywordByName(_literal), 0, 0};

    std::string const baseType(_literal.begin(), positionM);
    // The first character after the digits of M: the end of the string for `uint256`, the `x` for
    // `fixed128x18`.
    auto const positionX = std::find_if_not(positionM, _literal.end(), isAsciiDigit);
    int const m = parseSize(positionM, positionX);
    Value const keyword = keywordByName(baseType);
    if (keyword == Bytes)
    {
        // An m of -1 from `parseSize` fails the lower bound. The last test refuses trailing
        // characters, so `bytes32a` is an identifier.
        if (0 < m && m <= 32 && positionX == _literal.end())
            return {BytesM, unsigned(m), 0};
    }
    else if (keyword == UInt || keyword == Int)
    {
        if (0 < m && m <= 256 && m % 8 == 0 && positionX == _literal.end())
            return {keyword == UInt ? UIntM : IntM, unsigned(m), 0};
    }
    else if (keyword == UFixed || keyword == Fixed)
    {
        // The comparison with the end has to come before `*positionX` is read. For `fixed128x` the
        // `all_of` holds over an empty range, but `parseSize` then returns -1, which the test of n
        // below rejects.
        if (positionM < positionX && positionX < _literal.end() && *positionX == 'x' &&
            std::all_of(positionX + 1, _literal.end(), isAsciiDigit))
        {
            int const n = parseSize(positionX + 1, _literal.end());
            if (8 <= m && m <= 256 && m % 8 == 0 && 0 <= n && n <= 80)
                return {keyword == UFixed ? UFixedMxN : FixedMxN, unsigned(m), unsigned(n)};
        }
    }
    // Also reached when the base is a keyword that takes no size: `if2` and `byte1` are
    // identifiers.
    return {Identifier, 0, 0};
}

// Sizes of zero pass for `BytesM`, `UIntM` and `IntM`, and `toString` then gives the pattern
// itself, such as `uintM`. The fixed-point types need an M of at least 8.
ElementaryTypeNameToken::ElementaryTypeNameToken(Token::Value const& _token, unsigned const& _m, unsigned const& _n)
{
    // The message guards against null, because a `std::string` must not be made from a null
    // pointer and a token such as `Number` has no text.
    internalAssert(Token::isElementaryTypeName(_token),
                   "Expected elementary type name: " + std::string(Token::toString(_token) ? Token::toString(_token) : ""));
    std::string const text = Token::toString(_token);
    if (_token == Token::BytesM)
    {
        internalAssert(_n == 0, "There should not be a second size argument to type bytesM.");
        internalAssert(_m <= 32, "No elementary type bytes" + std::to_string(_m) + ".");
    }
    else if (_token == Token::UIntM || _token == Token::IntM)
    {
        internalAssert(_n == 0, "There should not be a second size argument to type " + text + ".");
        internalAssert(_m <= 256 && _m % 8 == 0, "No elementary type " + text + std::to_string(_m) + ".");
    }
    else if (_token == Token::UFixedMxN || _token == Token::FixedMxN)
        internalAssert(_m >= 8 && _m <= 256 && _m % 8 == 0 && _n <= 80,
                       "No elementary type " + text + std::to_string(_m) + "x" + std::to_string(_n) + ".");
    m_token = _token;
    m_firstNumber = _m;
    m_secondNumber = _n;
}

// With `_tokenValue`, or with both sizes zero, the text from the table is returned unchanged.
// Otherwise the letters at its end give way to the numbers.
std::string ElementaryTypeNameToken::toString(bool const& _tokenValue) const
{
    std::string name = Token::toString(m_token);
    if (_tokenValue || (m_firstNumber == 0 && m_secondNumber == 0))
        return name;
    internalAssert(name.size() >= 3, "Token name size should be greater than 3. Should not reach here.");
    // The three characters `MxN` are cut off: `ufixedMxN` with 128 and 18 becomes `ufixed128x18`.
    // The second number is written even when it is zero, as in `fixed128x0`.
    if (m_token == Token::FixedMxN || m_token == Token::UFixedMxN)
        return name.substr(0, name.size() - 3) + std::to_string(m_firstNumber) + "x" + std::to_string(m_secondNumber);
    // Here only the `M` goes: `bytesM` with 32 becomes `bytes32`.
    return name.substr(0, name.size() - 1) + std::to_string(m_firstNumber);
}

} // namespace dev::corvel
