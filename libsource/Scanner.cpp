/*
 * Splits source text into tokens by looking at the current character, and keeps one token ahead of
 * the reader. `reset` fills both slots; `next` then moves the lookahead and its comment into the
 * current slot before `scanToken` fills the lookahead again. Comments count as whitespace, so
 * `scanToken` loops past them, while documentation text is gathered in `m_nextComment`. The scan
 * functions share `m_char`, which follows the stream position, and append to the literal of the
 * lookahead; `LiteralScope` drops that literal when a scan fails.
 */
#include <libsource/Scanner.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

namespace dev::corvel
{

namespace
{

// Only the line feed ends a line. In a `\r\n` pair the `\r` counts as a blank, so
// `skipWhitespaceExceptLF` passes over it and stops at the `\n`.
bool isLineTerminator(char _c)
{
    return _c == '\n';
}

bool isWhiteSpace(char _c)
{
    return _c == ' ' || _c == '\n' || _c == '\t' || _c == '\r';
}

// The explicit ASCII ranges make the result independent of the locale; bytes of 0x80 and above
// never belong to a name.
bool isIdentifierStart(char _c)
{
    return _c == '_' || _c == '$' || ('a' <= _c && _c <= 'z') || ('A' <= _c && _c <= 'Z');
}

bool isIdentifierPart(char _c)
{
    return isIdentifierStart(_c) || isAsciiDigit(_c);
}

// Encodes a code point of up to 16 bits as one to three bytes. `scanEscape` passes at most four
// hexadecimal digits, so no four-byte form is needed. For 0xE9 the two-byte branch gives 0xC0 + 3
// = 0xC3 and 0x80 + 0x29 = 0xA9.
void appendUtf8(std::string& _out, unsigned _codepoint)
{
    if (_codepoint < 0x80)
        _out.push_back(static_cast<char>(_codepoint));
    else if (_codepoint < 0x800)
    {
        _out.push_back(static_cast<char>(0xC0 + (_codepoint >> 6)));
        _out.push_back(static_cast<char>(0x80 + (_codepoint & 0x3F)));
    }
    else
    {
        // For 0x20AC the three bytes are 0xE0 + 2 = 0xE2, 0x80 + 0x02 = 0x82 and 0x80 + 0x2C =
        // 0xAC.
        _out.push_back(static_cast<char>(0xE0 + (_codepoint >> 12)));
        _out.push_back(static_cast<char>(0x80 + ((_codepoint >> 6) & 0x3F)));
        _out.push_back(static_cast<char>(0x80 + (_codepoint & 0x3F)));
    }
}

} // namespace

// Chooses the literal that a `LiteralScope` guards: `Comment` means the text in `m_nextComment`,
// while `String` and `Number` both mean the one in `m_nextToken`.
enum class LiteralType
{
    String,
    Number,
    Comment
};

/// Clears the literal being collected when made, and again on the way out unless the scan completed it,
/// so that a scan ending in `Token::Illegal` leaves no partial literal behind.
class LiteralScope
{
public:
    LiteralScope(Scanner& _scanner, LiteralType _type)
        : m_type(_type)
        , m_scanner(_scanner)
    {
        literal().clear();
    }
    // A copy would carry its own `m_complete`, and its destructor could clear a literal that the
    // original had completed.
    LiteralScope(LiteralScope const&) = delete;
    LiteralScope& operator=(LiteralScope const&) = delete;
    ~LiteralScope()
    {
        if (!m_complete)
            literal().clear();
    }
    // Has to be called before a successful return, or the destructor empties the text just
    // collected.
    void complete() { m_complete = true; }

private:
    std::string& literal()
    {
        return m_type == LiteralType::Comment ? m_scanner.m_nextComment.literal : m_scanner.m_nextToken.literal;
    }

    LiteralType m_type;
    Scanner& m_scanner;
    bool m_complete = false;
};

void Scanner::reset(CharStream const& _source, std::string const& _sourceName)
{
    m_source = _source;
    // The name gets a new shared string, so a pointer copied from `sourceName` before the call
    // still holds the old name.
    m_sourceName = std::make_shared<std::string const>(_sourceName);
    reset();
}

void Scanner::reset()
{
    m_source.reset();
    m_char = m_source.get();
    skipWhitespace();
    // This fills the lookahead; `next` then makes it current and scans the second token. Without
    // that last step the current slot would still hold a token from before the reset.
    scanToken();
    next();
}

// The constructor called here asserts that its token is an elementary type name, so the caller has
// to check the current token first. For `uint8` the sizes passed are 8 and 0.
ElementaryTypeNameToken Scanner::currentElementaryTypeNameToken() const
{
    return ElementaryTypeNameToken(m_currentToken.token, m_currentToken.sizes.first, m_currentToken.sizes.second);
}

Token::Value Scanner::next()
{
    // The moves leave the lookahead strings in an unspecified state, which `scanToken` ends by
    // clearing both literals first. Token and comment have to move together, or a comment would be
    // attached to the wrong token.
    m_currentToken = std::move(m_nextToken);
    m_currentComment = std::move(m_nextComment);
    scanToken();
    return m_currentToken.token;
}

// On a mismatch the second character stays current and starts the next token: `!a` gives
// `Token::Not` with `m_char` at `a`.
Token::Value Scanner::selectToken(char _next, Token::Value _then, Token::Value _else)
{
    advance();
    if (m_char == _next)
        return selectToken(_then);
    return _else;
}

// Takes the longer operator where there is one, so `+++` scans as `Token::Inc` followed by
// `Token::Add`.
Token::Value Scanner::selectDoubledOrAssign(char _operator, Token::Value _doubled, Token::Value _assign, Token::Value _single)
{
    advance();
    if (m_char == _operator)
        return selectToken(_doubled);
    if (m_char == '=')
        return selectToken(_assign);
    return _single;
}

// The result tells `scanToken` whether anything was consumed, which is how it recognises
// whitespace that has no case of its own.
bool Scanner::skipWhitespace()
{
    size_t const startPosition = m_source.position();
    while (isWhiteSpace(m_char))
        advance();
    return m_source.position() != startPosition;
}

// Lets the documentation scanners strip blanks without losing the line feed that they test for.
void Scanner::skipWhitespaceExceptLF()
{
    while (isWhiteSpace(m_char) && !isLineTerminator(m_char))
        advance();
}

bool Scanner::scanHexDigits(size_t _count, unsigned& o_value)
{
    unsigned value = 0;
    for (size_t i = 0; i < _count; ++i)
    {
        int const digit = fromHex(m_char);
        if (digit < 0)
        {
            // Exactly `i` digits have been consumed, so this returns to the first one: `4g` fails
            // at i = 1 and goes back one character. `o_value` is left as it was.
            rollback(i);
            return false;
        }
        // For `4f` the value goes from 4 to 4 * 16 + 15 = 79. The callers ask for two or four
        // digits, so it stays at or below 65535.
        value = value * 16 + static_cast<unsigned>(digit);
        advance();
    }
    o_value = value;
    return true;
}

// Each pass scans one item, and whitespace or a comment makes the loop go round again.
// Documentation collected in one pass survives the later ones, so a plain comment between it and
// the token does not detach it. A further documentation comment replaces it, since its
// `LiteralScope` starts by clearing the text.
void Scanner::scanToken()
{
    m_nextToken.literal.clear();
    m_nextToken.sizes = {0, 0};
    m_nextComment.literal.clear();
    m_nextComment.sizes = {0, 0};

    Token::Value token;
    unsigned m = 0;
    unsigned n = 0;
    do
    {
        // Set again on each pass, so that the start ends up at the token itself and not at the
        // whitespace or comments before it.
        m_nextToken.location.start = static_cast<int>(m_source.position());
        switch (m_char)
        {
        case '\t':
        case '\n':
        case ' ':
            token = selectToken(Token::Whitespace);
            break;
        case '"':
        case '\'':
            token = scanString();
            break;
        case '<':
            advance();
            if (m_char == '=')
                token = selectToken(Token::LessThanOrEqual);
            else if (m_char == '<')
                token = selectToken('=', Token::AssignShl, Token::SHL);
            else
                token = Token::LessThan;
            break;
        // The longest operator wins, up to four characters: `>>>=` reaches its third `>` after two
        // advances, and `selectToken` then steps to the `=` and gives `Token::AssignShr`.
        case '>':
            advance();
            if (m_char == '=')
                token = selectToken(Token::GreaterThanOrEqual);
            else if (m_char == '>')
            {
                advance();
                if (m_char == '=')
                    token = selectToken(Token::AssignSar);
                else if (m_char == '>')
                    token = selectToken('=', Token::AssignShr, Token::SHR);
                else
                    token = Token::SAR;
            }
            else
                token = Token::GreaterThan;
            break;
        case '=':
            advance();
            if (m_char == '=')
                token = selectToken(Token::Equal);
            else if (m_char == '>')
                token = selectToken(Token::Arrow);
            else
                token = Token::Assign;
            break;
        case '!':
            token = selectToken('=', Token::NotEqual, Token::Not);
            break;
        case '+':
            token = selectDoubledOrAssign('+', Token::Inc, Token::AssignAdd, Token::Add);
            break;
        case '-':
            token = selectDoubledOrAssign('-', Token::Dec, Token::AssignSub, Token::Sub);
            break;
        case '*':
            token = selectDoubledOrAssign('*', Token::Exp, Token::AssignMul, Token::Mul);
            break;
        case '%':
            token = selectToken('=', Token::AssignMod, Token::Mod);
            break;
        case '/':
            token = scanSlash();
            break;
        case '&':
            token = selectDoubledOrAssign('&', Token::And, Token::AssignBitAnd, Token::BitAnd);
            break;
        case '|':
            token = selectDoubledOrAssign('|', Token::Or, Token::AssignBitOr, Token::BitOr);
            break;
        case '^':
            token = selectToken('=', Token::AssignBitXor, Token::BitXor);
            break;
        case '.':
            // The period is consumed before the decision, so `scanNumber` has to be told about it
            // to put it into the literal. `.5` is one number, while `.a` is `Token::Period` and
            // then a name.
            advance();
            token = isAsciiDigit(m_char) ? scanNumber('.') : Token::Period;
            break;
        case ':':
            token = selectToken(Token::Colon);
            break;
        case ';':
            token = selectToken(Token::Semicolon);
            break;
        case ',':
            token = selectToken(Token::Comma);
            break;
        case '(':
            token = selectToken(Token::LParen);
            break;
        case ')':
            token = selectToken(Token::RParen);
            break;
        case '[':
            token = selectToken(Token::LBrack);
            break;
        case ']':
            token = selectToken(Token::RBrack);
            break;
        case '{':
            token = selectToken(Token::LBrace);
            break;
        case '}':
            token = selectToken(Token::RBrace);
            break;
        case '?':
            token = selectToken(Token::Conditional);
            break;
        case '~':
            token = selectToken(Token::BitNot);
            break;
        default:
            // `m_char` is NUL at the end, but a NUL within the text looks the same, so the stream
            // has to tell `Token::EOS` from `Token::Illegal`. `\r` has no case above and is taken
            // by `skipWhitespace`. An illegal character is consumed, so that the next scan makes
            // progress.
            if (isIdentifierStart(m_char))
            {
                std::tie(token, m, n) = scanIdentifierOrKeyword();
                // `hex` is only ever the head of a hex string, written without a gap.
                if (token == Token::Hex)
                {
                    m = n = 0;
                    token = (m_char == '"' || m_char == '\'') ? scanHexString() : Token::Illegal;
                }
            }
            else if (isAsciiDigit(m_char))
                token = scanNumber();
            else if (skipWhitespace())
                token = Token::Whitespace;
            else if (m_source.isPastEndOfInput())
                token = Token::EOS;
            else
                token = selectToken(Token::Illegal);
        }
    } while (token == Token::Whitespace);
    // The end is the offset after the last character consumed: `ab` at offset 3 has start 3 and
    // end 5. For `Token::EOS` both are equal.
    m_nextToken.location.end = static_cast<int>(m_source.position());
    m_nextToken.token = token;
    m_nextToken.sizes = {m, n};
}

Token::Value Scanner::scanSlash()
{
    // Taken before the first advance, so that the location of a documentation comment includes its
    // opening slash.
    int const firstSlashPosition = static_cast<int>(m_source.position());
    advance();
    if (m_char == '/')
    {
        // The third character decides between a plain comment and documentation. At the end of the
        // text there is none, and the comment is simply empty.
        if (!advance())
            return Token::Whitespace;
        if (m_char != '/')
            return skipSingleLineComment();
        m_nextComment.location.start = firstSlashPosition;
        m_nextComment.token = scanSingleLineDocComment();
        m_nextComment.location.end = static_cast<int>(m_source.position());
        return Token::Whitespace;
    }
    if (m_char == '*')
    {
        // A `/*` that ends the text is accepted as a comment.
        if (!advance())
            return Token::Whitespace;
        if (m_char != '*')
            return skipMultiLineComment();
        advance();
        // Only `/**/` is the empty comment: a `/` after blanks belongs to a documentation comment.
        if (m_char == '/')
        {
            advance();
            return Token::Whitespace;
        }
        skipWhitespaceExceptLF();
        m_nextComment.location.start = firstSlashPosition;
        // An unterminated documentation comment is an error like an unterminated plain one, rather than
        // swallowing the rest of the text.
        if (scanMultiLineDocComment() == Token::Illegal)
            return Token::Illegal;
        m_nextComment.token = Token::CommentLiteral;
        m_nextComment.location.end = static_cast<int>(m_source.position());
        return Token::Whitespace;
    }
    if (m_char == '=')
        return selectToken(Token::AssignDiv);
    return Token::Div;
}

// A `//` directly followed by a line feed stops at once, so the next line is not swallowed. The
// end of the text ends the comment without an error.
Token::Value Scanner::skipSingleLineComment()
{
    // The line feed is left for the main loop.
    while (!isLineTerminator(m_char))
        if (!advance())
            break;
    return Token::Whitespace;
}

Token::Value Scanner::skipMultiLineComment()
{
    // The character after `/*` is passed over unseen, so `/*/` opens a comment and does not close it.
    advance();
    while (!m_source.isPastEndOfInput())
    {
        char const ch = m_char;
        advance();
        if (ch == '*' && m_char == '/')
        {
            // The main loop consumes the `/` as whitespace.
            m_char = ' ';
            // The stream still stands at the `/`, and only `m_char` says blank. The next `advance`
            // brings the two together again.
            return Token::Whitespace;
        }
    }
    return Token::Illegal;
}

Token::Value Scanner::scanSingleLineDocComment()
{
    LiteralScope literal(*this, LiteralType::Comment);
    // Steps over the third slash, on which `scanSlash` leaves the scanner.
    advance();
    skipWhitespaceExceptLF();
    while (!m_source.isPastEndOfInput())
    {
        if (isLineTerminator(m_char))
        {
            // A run of `///` lines is one comment; blank lines between them do not end it.
            skipWhitespace();
            // Blanks are stripped after the first `///` only: the lines `/// a` and `/// b` give
            // `a`, a line feed and ` b` with its blank.
            if (!m_source.isPastEndOfInput(3) && m_source.get(0) == '/' && m_source.get(1) == '/' && m_source.get(2) == '/')
            {
                addCommentLiteralChar('\n');
                skip(3);
                // Back to the loop test: an empty `///` line ends at its own line feed.
                continue;
            }
            break;
        }
        addCommentLiteralChar(m_char);
        advance();
    }
    // Both ways out of the loop are a proper end, the end of the text as much as a line that does
    // not continue the comment.
    literal.complete();
    return Token::CommentLiteral;
}

Token::Value Scanner::scanMultiLineDocComment()
{
    LiteralScope literal(*this, LiteralType::Comment);
    // Holds line feeds back until there is text, so that empty lines at the top of a comment leave
    // none in the literal.
    bool charsAdded = false;
    // A lone `*` is text, so closing takes a look at two characters. The length test comes first
    // and keeps both reads within the text.
    auto const atClose = [&] { return !m_source.isPastEndOfInput(1) && m_source.get(0) == '*' && m_source.get(1) == '/'; };
    while (!m_source.isPastEndOfInput())
    {
        if (isLineTerminator(m_char))
        {
            // A line's leading whitespace and its leading `*` (with one blank after it) are layout, not text.
            skipWhitespace();
            if (!m_source.isPastEndOfInput(1) && m_source.get(0) == '*')
            {
                if (m_source.get(1) == '*')
                {
                    addCommentLiteralChar('*');
                    advance();
                }
                else if (m_source.get(1) != '/')
                {
                    if (charsAdded)
                        addCommentLiteralChar('\n');
                    skip(isWhiteSpace(m_source.get(1)) ? 2 : 1);
                }
            }
            else if (!m_source.isPastEndOfInput(1) && charsAdded)
                addCommentLiteralChar('\n');
            // Stripping may have reached the end of the text; going on would append the NUL in
            // `m_char` to the comment.
            if (m_source.isPastEndOfInput())
                break;
        }
        if (atClose())
        {
            skip(2);
            literal.complete();
            return Token::CommentLiteral;
        }
        addCommentLiteralChar(m_char);
        charsAdded = true;
        advance();
    }
    return Token::Illegal;
}

// Collects the decoded text without its quotes. A line feed ends the loop too, so an unclosed
// string is illegal on its own line and does not swallow the lines below.
Token::Value Scanner::scanString()
{
    char const quote = m_char;
    advance();
    LiteralScope literal(*this, LiteralType::String);
    while (m_char != quote && !m_source.isPastEndOfInput() && !isLineTerminator(m_char))
    {
        char const c = m_char;
        // The character is saved and passed first, because `scanEscape` expects to start on the
        // one after the backslash.
        advance();
        if (c == '\\')
        {
            if (m_source.isPastEndOfInput() || !scanEscape())
                return Token::Illegal;
        }
        else
            addLiteralChar(c);
    }
    // The loop can also stop at a line feed or at the end of the text; only the matching quote
    // completes the string.
    if (m_char != quote)
        return Token::Illegal;
    literal.complete();
    advance();
    return Token::StringLiteral;
}

// Digits are taken strictly in pairs, without blanks or escapes, and each pair becomes one byte:
// `hex"41ff"` gives 0x41 and 0xFF. With an odd count the last pair meets the quote, which is no
// digit, and the token is illegal.
Token::Value Scanner::scanHexString()
{
    char const quote = m_char;
    advance();
    LiteralScope literal(*this, LiteralType::String);
    while (m_char != quote && !m_source.isPastEndOfInput() && !isLineTerminator(m_char))
    {
        unsigned byte = 0;
        if (!scanHexDigits(2, byte))
            return Token::Illegal;
        addLiteralChar(static_cast<char>(byte));
    }
    if (m_char != quote)
        return Token::Illegal;
    literal.complete();
    advance();
    return Token::StringLiteral;
}

bool Scanner::scanEscape()
{
    char c = m_char;
    advance();
    switch (c)
    {
    case '\n':
        // A backslash before a line feed continues the literal on the next line.
        return true;
    case 'b':
        c = '\b';
        break;
    case 'f':
        c = '\f';
        break;
    case 'n':
        c = '\n';
        break;
    case 'r':
        c = '\r';
        break;
    case 't':
        c = '\t';
        break;
    case 'v':
        c = '\v';
        break;
    case 'x':
    {
        unsigned byte = 0;
        if (!scanHexDigits(2, byte))
            return false;
        c = static_cast<char>(byte);
        break;
    }
    case 'u':
    {
        unsigned codepoint = 0;
        if (!scanHexDigits(4, codepoint))
            return false;
        // Appended here directly, since the encoded form can take three bytes and `c` holds only
        // one.
        appendUtf8(m_nextToken.literal, codepoint);
        return true;
    }
    default:
        break;
    }
    addLiteralChar(c);
    return true;
}

void Scanner::scanDecimalDigits()
{
    while (isAsciiDigit(m_char))
        addLiteralCharAndAdvance();
}

// Checks the form of a number and not its value; the literal keeps the text as written, with
// prefix and exponent. Accepted are, for example, `12`, `0x1F`, `1.5`, `1.`, `.5` and `2e-3`.
Token::Value Scanner::scanNumber(char _charSeen)
{
    bool isHex = false;
    LiteralScope literal(*this, LiteralType::Number);
    if (_charSeen == '.')
    {
        addLiteralChar('.');
        scanDecimalDigits();
    }
    else
    {
        internalAssert(_charSeen == 0, "");
        if (m_char == '0')
        {
            addLiteralCharAndAdvance();
            if (m_char == 'x' || m_char == 'X')
            {
                isHex = true;
                addLiteralCharAndAdvance();
                // The prefix needs at least one digit after it, so a bare `0x` is illegal.
                if (!isAsciiHexDigit(m_char))
                    return Token::Illegal;
                while (isAsciiHexDigit(m_char))
                    addLiteralCharAndAdvance();
            }
            else if (isAsciiDigit(m_char))
                // No octal numbers and no leading zeros.
                return Token::Illegal;
        }
        if (!isHex)
        {
            // After a single `0` this adds nothing, since a digit there was refused above; `0.5`
            // goes on at its period.
            scanDecimalDigits();
            if (m_char == '.')
            {
                addLiteralCharAndAdvance();
                scanDecimalDigits();
            }
        }
    }
    if (m_char == 'e' || m_char == 'E')
    {
        // `e` is itself a hexadecimal digit, so the loop above has already consumed it: `0x1e5` is
        // one hexadecimal number without an exponent.
        internalAssert(!isHex, "'e'/'E' must be scanned as part of the hex number");
        addLiteralCharAndAdvance();
        if (m_char == '+' || m_char == '-')
            addLiteralCharAndAdvance();
        // An exponent needs a digit, which makes `1e` and `1e+` illegal.
        if (!isAsciiDigit(m_char))
            return Token::Illegal;
        scanDecimalDigits();
    }
    // A number may not run straight into a name or another digit: `1a`, `2e5x`.
    if (isAsciiDigit(m_char) || isIdentifierStart(m_char))
        return Token::Illegal;
    literal.complete();
    return Token::Number;
}

// Reads the longest possible name and classifies it as a whole, so `format` is not split after the
// keyword `for`. `uint256` returns `Token::UIntM` with 256 and 0. The literal is kept for keywords
// as well as for identifiers.
std::tuple<Token::Value, unsigned, unsigned> Scanner::scanIdentifierOrKeyword()
{
    internalAssert(isIdentifierStart(m_char), "");
    LiteralScope literal(*this, LiteralType::String);
    addLiteralCharAndAdvance();
    while (isIdentifierPart(m_char))
        addLiteralCharAndAdvance();
    literal.complete();
    return Token::fromIdentifierOrKeyword(m_nextToken.literal);
}

} // namespace dev::corvel
