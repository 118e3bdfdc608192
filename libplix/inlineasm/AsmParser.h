#pragma once

#include <libplix/inlineasm/AsmData.h>

#include <libsource/ParserBase.h>

#include <map>
#include <memory>
#include <string>
#include <variant>

namespace dev::corvel
{
class Scanner;
}

namespace dev::corvel::assembly
{

/// Recursive-descent parser of the assembly language, in any of its dialects. It checks syntax only; every error
/// is fatal, so a parse stops at the first one.
class Parser : public ParserBase
{
public:
    Parser(ErrorReporter& _errorReporter, AsmFlavour _flavour)
        : ParserBase(_errorReporter)
        , m_flavour(_flavour)
    {
    }

    /// Parses one block. With `_reuseScanner` the scanner is left on the token after the closing brace; without
    /// it the block must end the input. Null when an error was reported.
    std::shared_ptr<Block> parse(std::shared_ptr<Scanner> const& _scanner, bool _reuseScanner);

    /// Lower-case instruction keyword to opcode, with the aliases "sha3" and "suicide"; no JUMPDEST, no PUSHn.
    static std::map<std::string, corvel::Instruction> const& instructions();
    /// Opcode to the keyword used in messages and listings.
    static std::map<corvel::Instruction, std::string> const& instructionNames();

    /// True for a text that starts with "0x" or consists of decimal digits only.
    static bool isValidNumberLiteral(std::string const& _literal);

private:
    using ElementaryOperation = std::variant<assembly::Instruction, assembly::Literal, assembly::Identifier>;

    /// The current token's range, with the scanner's source name.
    SourceLocation location() const;
    /// A default node at `_location`; an empty location or a missing source name is taken from the current token.
    template<class T>
    T createWithLocation(SourceLocation const& _location = SourceLocation()) const
    {
        T node;
        node.location = _location;
        if (node.location.isEmpty())
        {
            node.location.start = position();
            node.location.end = endPosition();
        }
        if (!node.location.sourceName)
            node.location.sourceName = sourceName();
        return node;
    }

    Block parseBlock();
    Statement parseStatement();
    /// The statement after an elementary operation: a call, an assignment, a label or the operation itself.
    Statement parseStatementAfterOperation(ElementaryOperation&& _operation);
    Switch parseSwitch();
    Case parseCase();
    ForLoop parseForLoop();
    VariableDeclaration parseVariableDeclaration();
    FunctionDefinition parseFunctionDefinition();
    TypedName parseTypedName();
    Expression parseExpression();
    ElementaryOperation parseElementaryOperation();
    Expression parseCall(ElementaryOperation&& _callee);
    std::string expectAsmIdentifier();

    AsmFlavour m_flavour = AsmFlavour::Loose;
};

} // namespace dev::corvel::assembly
