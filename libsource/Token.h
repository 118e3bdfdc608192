#pragma once

#include <cstdint>
#include <string>
#include <tuple>

namespace dev::corvel
{

/// The vocabulary of the language. The values are contiguous groups: the range predicates below and the
/// compound-assignment mapping (each of `AssignBitOr` .. `AssignMod` lies 14 places before its operator)
/// depend on that order.
class Token
{
public:
    enum Value
    {
        // Punctuation
        EOS,
        LParen,
        RParen,
        LBrack,
        RBrack,
        LBrace,
        RBrace,
        Colon,
        Semicolon,
        Period,
        Conditional,
        Arrow,
        // Assignment operators
        Assign,
        AssignBitOr,
        AssignBitXor,
        AssignBitAnd,
        AssignShl,
        AssignSar,
        AssignShr,
        AssignAdd,
        AssignSub,
        AssignMul,
        AssignDiv,
        AssignMod,
        // Binary operators
        Comma,
        Or,
        And,
        BitOr,
        BitXor,
        BitAnd,
        SHL,
        SAR,
        SHR,
        Add,
        Sub,
        Mul,
        Div,
        Mod,
        Exp,
        // Comparison operators
        Equal,
        NotEqual,
        LessThan,
        GreaterThan,
        LessThanOrEqual,
        GreaterThanOrEqual,
        // Unary operators
        Not,
        BitNot,
        Inc,
        Dec,
        // Keywords
        Delete,
        Anonymous,
        As,
        Assembly,
        Break,
        Constant,
        Continue,
        Contract,
        Do,
        Else,
        Enum,
        Event,
        External,
        For,
        Function,
        Hex,
        If,
        Indexed,
        Interface,
        Internal,
        Import,
        Is,
        Library,
        Mapping,
        Memory,
        Modifier,
        New,
        Payable,
        Public,
        Pragma,
        Private,
        Pure,
        Return,
        Returns,
        Storage,
        Struct,
        Throw,
        Using,
        Var,
        View,
        While,
        // Currency and time units
        SubPim,
        SubDrel,
        SubLomb,
        SubQuarn,
        SubSecond,
        SubMinute,
        SubHour,
        SubDay,
        SubWeek,
        SubYear,
        // Elementary type names; the last five carry sizes
        Int,
        UInt,
        Bytes,
        Byte,
        String,
        Identity,
        Bool,
        Fixed,
        UFixed,
        IntM,
        UIntM,
        BytesM,
        FixedMxN,
        UFixedMxN,
        TypesEnd,
        // Literals and identifiers
        TrueLiteral,
        FalseLiteral,
        Number,
        StringLiteral,
        CommentLiteral,
        Identifier,
        // Reserved for later use
        Abstract,
        After,
        Case,
        Catch,
        Default,
        Final,
        In,
        Inline,
        Let,
        Match,
        NullLiteral,
        Of,
        Relocatable,
        Static,
        Switch,
        Try,
        Type,
        TypeOf,
        // Scanner results that are no part of the language
        Illegal,
        Whitespace,
        NUM_TOKENS
    };

    /// The fixed text, or null for the tokens that have none (numbers, literals, identifiers, ...).
    static char const* toString(Value _token);
    /// The enumerator name, never null.
    static char const* name(Value _token);
    /// The fixed text if there is one, else the enumerator name.
    static std::string friendlyName(Value _token);
    /// Binary precedence 1 (comma) to 14 (exponentiation); 0 for anything that is no binary operator.
    static int precedence(Value _token);
    /// `AssignAdd` gives `Add` and so on; only for the compound assignments.
    static Value AssignmentToBinaryOp(Value _op);

    /// The keyword spelled exactly `_name`, else `Identifier`.
    static Value keywordByName(std::string const& _name);
    /// Classifies a scanned word: a keyword, a sized elementary type name with its sizes, or `Identifier`.
    static std::tuple<Value, unsigned, unsigned> fromIdentifierOrKeyword(std::string const& _literal);

    static bool isElementaryTypeName(Value _tok) { return Int <= _tok && _tok < TypesEnd; }
    static bool isAssignmentOp(Value _tok) { return Assign <= _tok && _tok <= AssignMod; }
    static bool isBinaryOp(Value _op) { return Comma <= _op && _op <= Exp; }
    static bool isCompareOp(Value _op) { return Equal <= _op && _op <= GreaterThanOrEqual; }
    static bool isArithmeticOp(Value _op) { return Add <= _op && _op <= Exp; }
    static bool isCommutativeOp(Value _op)
    {
        return _op == BitOr || _op == BitXor || _op == BitAnd || _op == Add || _op == Mul || _op == Equal || _op == NotEqual;
    }
    static bool isBitOp(Value _op) { return (BitOr <= _op && _op <= BitAnd) || _op == BitNot; }
    static bool isBooleanOp(Value _op) { return (Or <= _op && _op <= And) || _op == Not; }
    static bool isShiftOp(Value _op) { return SHL <= _op && _op <= SHR; }
    static bool isUnaryOp(Value _op) { return (Not <= _op && _op <= Delete) || _op == Add || _op == Sub; }
    static bool isCountOp(Value _op) { return _op == Inc || _op == Dec; }
    static bool isVariableVisibilitySpecifier(Value _op) { return _op == Public || _op == Private || _op == Internal; }
    static bool isVisibilitySpecifier(Value _op) { return isVariableVisibilitySpecifier(_op) || _op == External; }
    static bool isLocationSpecifier(Value _op) { return _op == Memory || _op == Storage; }
    static bool isStateMutabilitySpecifier(Value _op) { return _op == Pure || _op == Constant || _op == View || _op == Payable; }
    static bool isQuarnSubdenomination(Value _op) { return SubPim <= _op && _op <= SubQuarn; }
    static bool isTimeSubdenomination(Value _op) { return SubSecond <= _op && _op <= SubYear; }
    static bool isReservedKeyword(Value _op) { return Abstract <= _op && _op <= TypeOf; }

    /// The digits between two iterators as a number; -1 when empty, not a number or beyond the signed 32-bit range.
    static int parseSize(std::string::const_iterator _begin, std::string::const_iterator _end);
};

/// An elementary type-name token with its sizes: M (bits, or bytes for `bytesM`) and N (fractional digits).
class ElementaryTypeNameToken
{
public:
    /// Checks that the sizes fit the token (an internal error otherwise).
    ElementaryTypeNameToken(Token::Value const& _token, unsigned const& _m, unsigned const& _n);

    Token::Value token() const { return m_token; }
    unsigned firstNumber() const { return m_firstNumber; }
    unsigned secondNumber() const { return m_secondNumber; }

    /// The written form, "uint256" or "fixed128x18"; the bare token text ("uintM") with `_tokenValue` set or
    /// when no size was written.
    std::string toString(bool const& _tokenValue = false) const;

private:
    Token::Value m_token;
    unsigned m_firstNumber;
    unsigned m_secondNumber;
};

} // namespace dev::corvel
