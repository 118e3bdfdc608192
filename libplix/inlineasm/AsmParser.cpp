/*
 * Turns a token stream into a tree of assembly nodes by recursive descent, with m_flavour deciding
 * which forms are legal. parse enters at parseBlock, which collects statements; a statement
 * without a leading keyword reads one elementary operation and lets the next token decide what it
 * becomes. parseExpression starts the same way, and it and parseCall call each other for nested
 * arguments. All methods share the scanner's current token, so a node's start is recorded before
 * its first token is consumed. A fatal error unwinds the whole descent up to parse.
 */
#include <libplix/inlineasm/AsmParser.h>

#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>

#include <algorithm>

namespace dev::corvel::assembly
{

namespace
{

/// The tail shared by the messages about a functional instruction's arguments.
std::string expectedArguments(std::string const& _name, int _arguments)
{
    return "(instruction \"" + _name + "\" expects " + std::to_string(_arguments) + " arguments)";
}

} // namespace

std::shared_ptr<Block> Parser::parse(std::shared_ptr<Scanner> const& _scanner, bool _reuseScanner)
{
    // Starts the depth count afresh, whatever an earlier parse on this object left in it.
    m_recursionDepth = 0;
    try
    {
        m_scanner = _scanner;
        auto block = std::make_shared<Block>(parseBlock());
        if (!_reuseScanner)
            expectToken(Token::EOS);
        return block;
    }
    catch (FatalError const&)
    {
        // A FatalError becomes a null result only if the reporter holds an error; otherwise it
        // travels on to the caller. A null result therefore comes with at least one recorded
        // error.
        if (m_errorReporter.errors().empty())
            throw;
    }
    return nullptr;
}

// The table is built on the first call and then shared by reference. The parser looks names up as
// written, so an upper-case spelling is not found and is read as an identifier.
std::map<std::string, corvel::Instruction> const& Parser::instructions()
{
    static std::map<std::string, corvel::Instruction> const s_instructions = []
    {
        std::map<std::string, corvel::Instruction> table;
        for (auto const& [name, instruction] : c_instructions)
        {
            // Pushes and jump destinations are written as literals and labels.
            if (instruction == corvel::Instruction::JUMPDEST || isPushInstruction(instruction))
                continue;
            table[toLowerAscii(name)] = instruction;
        }
        table["suicide"] = corvel::Instruction::SELFDESTRUCT;
        table["sha3"] = corvel::Instruction::KECCAK256;
        return table;
    }();
    return s_instructions;
}

std::map<corvel::Instruction, std::string> const& Parser::instructionNames()
{
    static std::map<corvel::Instruction, std::string> const s_instructionNames = []
    {
        std::map<corvel::Instruction, std::string> table;
        // The map is walked in key order and each assignment overwrites, so an opcode with several
        // keywords keeps the alphabetically last one. "sha3" sorts after "keccak256" and "suicide"
        // after "selfdestruct", which is why the preferred names are set after this loop.
        for (auto const& [name, instruction] : instructions())
            table[instruction] = name;
        table[corvel::Instruction::SELFDESTRUCT] = "selfdestruct";
        table[corvel::Instruction::KECCAK256] = "keccak256";
        return table;
    }();
    return s_instructionNames;
}

bool Parser::isValidNumberLiteral(std::string const& _literal)
{
    if (_literal.starts_with("0x"))
        return true;
    // Texts such as 1e3 or 1.5 fail here at the e or the dot, and parseElementaryOperation then
    // rejects them.
    return std::all_of(_literal.begin(), _literal.end(), isAsciiDigit);
}

SourceLocation Parser::location() const
{
    return SourceLocation(position(), endPosition(), sourceName());
}

// Reads statements up to the closing brace. A missing brace cannot keep the loop running: at the
// end of input parseStatement falls through to parseElementaryOperation, which raises a fatal
// error.
Block Parser::parseBlock()
{
    RecursionGuard recursionGuard(*this);
    Block block = createWithLocation<Block>();
    expectToken(Token::LBrace);
    while (currentToken() != Token::RBrace)
        block.statements.emplace_back(parseStatement());
    // The end is read while the brace is still the current token; after advance it would belong to
    // the token that follows.
    block.location.end = endPosition();
    advance();
    return block;
}

Statement Parser::parseStatement()
{
    RecursionGuard recursionGuard(*this);
    switch (currentToken())
    {
    case Token::Let:
        return parseVariableDeclaration();
    case Token::Function:
        return parseFunctionDefinition();
    case Token::LBrace:
        return parseBlock();
    case Token::If:
    {
        If _if = createWithLocation<If>();
        advance();
        _if.condition = std::make_shared<Expression>(parseExpression());
        _if.body = parseBlock();
        return _if;
    }
    case Token::Switch:
        return parseSwitch();
    case Token::For:
        return parseForLoop();
    case Token::Assign:
    {
        // In the other flavours the break passes the "=" on to parseElementaryOperation, which
        // rejects it.
        if (m_flavour != AsmFlavour::Loose)
            break;
        StackAssignment assignment = createWithLocation<StackAssignment>();
        advance();
        expectToken(Token::Colon);
        assignment.variableName.location = location();
        assignment.variableName.name = currentLiteral();
        // Checked before the token kind, so an instruction name gets this message and not a
        // general one about an unexpected token.
        if (instructions().count(assignment.variableName.name))
            fatalParserError("Identifier expected, got instruction name.");
        assignment.location.end = endPosition();
        expectToken(Token::Identifier);
        return assignment;
    }
    default:
        break;
    }
    return parseStatementAfterOperation(parseElementaryOperation());
}

// The operation is already consumed, so the switch sees the token behind it: for "x := 1",
// _operation holds x and the current token is the colon. ":=" arrives as two tokens, Colon and
// Assign, so single assignments and labels share one case.
Statement Parser::parseStatementAfterOperation(ElementaryOperation&& _operation)
{
    switch (currentToken())
    {
    case Token::LParen:
    {
        Expression call = parseCall(std::move(_operation));
        // The location is copied out of the call before the call is moved into the statement.
        auto statement = createWithLocation<ExpressionStatement>(locationOf(call));
        statement.expression = std::move(call);
        return statement;
    }
    case Token::Comma:
    {
        if (!std::holds_alternative<Identifier>(_operation))
            fatalParserError("Label name / variable name must precede \",\" (multiple assignment).");
        auto& firstTarget = std::get<Identifier>(_operation);
        // Copies the location before firstTarget is moved away. For "a, b := f()" the range starts
        // at a, the loop adds b, and the end is later set to the closing parenthesis of f().
        auto assignment = createWithLocation<Assignment>(firstTarget.location);
        assignment.variableNames.emplace_back(std::move(firstTarget));
        do
        {
            expectToken(Token::Comma);
            // Outside Plix an instruction name comes back as an Instruction, not an Identifier,
            // and so cannot be a target.
            ElementaryOperation target = parseElementaryOperation();
            if (!std::holds_alternative<Identifier>(target))
                fatalParserError("Variable name expected in multiple assignemnt.");
            assignment.variableNames.emplace_back(std::get<Identifier>(std::move(target)));
        } while (currentToken() == Token::Comma);
        expectToken(Token::Colon);
        expectToken(Token::Assign);
        assignment.value = std::make_shared<Expression>(parseExpression());
        assignment.location.end = locationOf(*assignment.value).end;
        return assignment;
    }
    case Token::Colon:
    {
        if (!std::holds_alternative<Identifier>(_operation))
            fatalParserError("Label name / variable name must precede \":\".");
        auto& identifier = std::get<Identifier>(_operation);
        advance();
        // ":=" assigns, while "l:=:x" is the label l and then the stack assignment "=: x".
        if (currentToken() == Token::Assign && peekNextToken() != Token::Colon)
        {
            auto assignment = createWithLocation<Assignment>(identifier.location);
            advance();
            assignment.variableNames.emplace_back(std::move(identifier));
            assignment.value = std::make_shared<Expression>(parseExpression());
            assignment.location.end = locationOf(*assignment.value).end;
            return assignment;
        }
        if (m_flavour != AsmFlavour::Loose)
            fatalParserError("Labels are not supported.");
        // The label takes the range of its name, without the colon.
        auto label = createWithLocation<Label>(identifier.location);
        label.name = std::move(identifier.name);
        return label;
    }
    default:
        break;
    }
    // Nothing behind the operation gives it a further meaning, so it stands alone, which only
    // Loose permits.
    if (m_flavour != AsmFlavour::Loose)
        fatalParserError("Call or assignment expected.");
    // A bare instruction stays an Instruction node and is not held to the one-result rule of
    // parseExpression, so dup and swap instructions are accepted here.
    if (auto* instruction = std::get_if<assembly::Instruction>(&_operation))
        return std::move(*instruction);
    // Instruction was handled above, so what is not an Identifier must be a Literal and std::get
    // cannot throw.
    Expression expression = std::holds_alternative<Identifier>(_operation)
                                ? Expression(std::get<Identifier>(std::move(_operation)))
                                : Expression(std::get<Literal>(std::move(_operation)));
    auto statement = createWithLocation<ExpressionStatement>(locationOf(expression));
    statement.expression = std::move(expression);
    return statement;
}

// The order is enforced by position: first the cases, then at most one default. In "case 0 {}
// default {} case 1 {}" the loop takes one case, the default follows, and the remaining Case token
// raises the error.
Switch Parser::parseSwitch()
{
    auto _switch = createWithLocation<Switch>();
    advance();
    _switch.expression = std::make_shared<Expression>(parseExpression());
    while (currentToken() == Token::Case)
        _switch.cases.emplace_back(parseCase());
    if (currentToken() == Token::Default)
        _switch.cases.emplace_back(parseCase());
    // Without this check and the next, the stray token would be left for the enclosing block and
    // get a less specific message.
    if (currentToken() == Token::Default)
        fatalParserError("Only one default case allowed.");
    if (currentToken() == Token::Case)
        fatalParserError("Case not allowed after default case.");
    // Has to precede the use of back() below, which needs at least one case.
    if (_switch.cases.empty())
        fatalParserError("Switch statement without any cases.");
    _switch.location.end = _switch.cases.back().body.location.end;
    return _switch;
}

// A default branch is a Case whose value stays null; the printer tells the two apart by that.
Case Parser::parseCase()
{
    RecursionGuard recursionGuard(*this);
    auto _case = createWithLocation<Case>();
    if (currentToken() == Token::Default)
        advance();
    else
    {
        // parseSwitch calls this on Case or Default only, so another token here is a bug in the
        // parser and not a mistake in the source text.
        internalAssert(currentToken() == Token::Case, "");
        advance();
        ElementaryOperation value = parseElementaryOperation();
        if (!std::holds_alternative<Literal>(value))
            fatalParserError("Literal expected.");
        _case.value = std::make_shared<Literal>(std::get<Literal>(std::move(value)));
    }
    _case.body = parseBlock();
    _case.location.end = _case.body.location.end;
    return _case;
}

// The four parts have no separators. In "for { } c { } { }" they become pre, condition, post and
// body by position alone, so these calls must keep their order.
ForLoop Parser::parseForLoop()
{
    RecursionGuard recursionGuard(*this);
    auto forLoop = createWithLocation<ForLoop>();
    expectToken(Token::For);
    forLoop.pre = parseBlock();
    forLoop.condition = std::make_shared<Expression>(parseExpression());
    forLoop.post = parseBlock();
    forLoop.body = parseBlock();
    forLoop.location.end = forLoop.body.location.end;
    return forLoop;
}

VariableDeclaration Parser::parseVariableDeclaration()
{
    RecursionGuard recursionGuard(*this);
    auto declaration = createWithLocation<VariableDeclaration>();
    expectToken(Token::Let);
    declaration.variables.emplace_back(parseTypedName());
    while (currentToken() == Token::Comma)
    {
        expectToken(Token::Comma);
        declaration.variables.emplace_back(parseTypedName());
    }
    // In Plix, parseTypedName has already taken the colon in front of the type, so in "let x:t :=
    // 1:t" the colon seen here is the one of ":=". Without an initialiser value stays null and the
    // range ends with the last name.
    if (currentToken() == Token::Colon)
    {
        expectToken(Token::Colon);
        expectToken(Token::Assign);
        declaration.value = std::make_shared<Expression>(parseExpression());
        declaration.location.end = locationOf(*declaration.value).end;
    }
    else
        declaration.location.end = declaration.variables.back().location.end;
    return declaration;
}

FunctionDefinition Parser::parseFunctionDefinition()
{
    RecursionGuard recursionGuard(*this);
    auto function = createWithLocation<FunctionDefinition>();
    expectToken(Token::Function);
    function.name = expectAsmIdentifier();
    expectToken(Token::LParen);
    while (currentToken() != Token::RParen)
    {
        function.parameters.emplace_back(parseTypedName());
        if (currentToken() == Token::RParen)
            break;
        expectToken(Token::Comma);
    }
    expectToken(Token::RParen);
    // The arrow "->" arrives as two tokens, Sub and GreaterThan.
    if (currentToken() == Token::Sub)
    {
        expectToken(Token::Sub);
        expectToken(Token::GreaterThan);
        // At least one name must follow the arrow, because parseTypedName runs before the test for
        // the brace. For "-> a, b {" the loop runs twice and leaves the brace for parseBlock.
        while (true)
        {
            function.returnVariables.emplace_back(parseTypedName());
            if (currentToken() == Token::LBrace)
                break;
            expectToken(Token::Comma);
        }
    }
    function.body = parseBlock();
    function.location.end = function.body.location.end;
    return function;
}

TypedName Parser::parseTypedName()
{
    RecursionGuard recursionGuard(*this);
    auto typedName = createWithLocation<TypedName>();
    typedName.name = expectAsmIdentifier();
    if (m_flavour == AsmFlavour::Plix)
    {
        expectToken(Token::Colon);
        // Widens the range to the type while that token is still current; "x:t" is covered from x
        // to t.
        typedName.location.end = endPosition();
        typedName.type = expectAsmIdentifier();
    }
    return typedName;
}

// Reads one operation and, if a parenthesis follows, hands it to parseCall. The checks on an
// instruction come first, so they hold for the bare and the called form alike.
Expression Parser::parseExpression()
{
    RecursionGuard recursionGuard(*this);
    ElementaryOperation operation = parseElementaryOperation();
    if (auto const* instruction = std::get_if<assembly::Instruction>(&operation))
    {
        // The lookup cannot throw: the opcode came from instructions(), and instructionNames has
        // an entry for each opcode in that table.
        std::string const& name = instructionNames().at(instruction->instruction);
        InstructionInfo const& info = instructionInfo(instruction->instruction);
        // An instruction used as a value must leave exactly one result; dup and swap are refused
        // whatever their count. Function calls get no such check here.
        if (info.ret != 1 || isDupInstruction(instruction->instruction) || isSwapInstruction(instruction->instruction))
            fatalParserError("Instruction \"" + name + "\" not allowed in this context.");
        if (m_flavour != AsmFlavour::Loose && currentToken() != Token::LParen)
            fatalParserError("Non-functional instructions are not allowed in this context.");
        // Loose lets an instruction stand without parentheses only if it takes no arguments. With
        // info.args of 2 and no "(", the message says that 2 are expected.
        if (info.args > 0 && currentToken() != Token::LParen)
            fatalParserError("Expected '(' " + expectedArguments(name, info.args));
    }
    if (currentToken() == Token::LParen)
        return parseCall(std::move(operation));
    if (auto const* instruction = std::get_if<assembly::Instruction>(&operation))
    {
        // The bare form yields a FunctionalInstruction without arguments, as an empty call does;
        // the two differ only in their location.
        auto functionalInstruction = createWithLocation<FunctionalInstruction>(instruction->location);
        functionalInstruction.instruction = instruction->instruction;
        return functionalInstruction;
    }
    if (auto* identifier = std::get_if<Identifier>(&operation))
        return std::move(*identifier);
    return std::get<Literal>(std::move(operation));
}

// Consumes one name or literal, in Plix with the literal's type, and leaves whatever follows to
// the caller.
Parser::ElementaryOperation Parser::parseElementaryOperation()
{
    RecursionGuard recursionGuard(*this);
    switch (currentToken())
    {
    // Return, Byte and Identity are tokens of their own in the scanner, but here they are names
    // like an Identifier.
    case Token::Identifier:
    case Token::Return:
    case Token::Byte:
    case Token::Identity:
    {
        std::string name = currentLiteral();
        // Plix names are never looked up, so each becomes an Identifier. In the other flavours the
        // table wins, which keeps instruction names from serving as variables.
        if (m_flavour != AsmFlavour::Plix)
            if (auto it = instructions().find(name); it != instructions().end())
            {
                auto instruction = createWithLocation<assembly::Instruction>();
                instruction.instruction = it->second;
                advance();
                return instruction;
            }
        auto identifier = createWithLocation<Identifier>();
        identifier.name = std::move(name);
        advance();
        return identifier;
    }
    case Token::StringLiteral:
    case Token::Number:
    case Token::TrueLiteral:
    case Token::FalseLiteral:
    {
        LiteralKind kind = LiteralKind::Number;
        if (currentToken() == Token::StringLiteral)
            kind = LiteralKind::String;
        else if (currentToken() != Token::Number)
            kind = LiteralKind::Boolean;
        else if (!isValidNumberLiteral(currentLiteral()))
            fatalParserError("Invalid number literal.");
        auto literal = createWithLocation<Literal>();
        literal.kind = kind;
        // The text has to be copied before advance moves on to the next token.
        literal.value = currentLiteral();
        advance();
        if (m_flavour == AsmFlavour::Plix)
        {
            // The type belongs to the literal in Plix: "1:t" is stored with value 1 and type t,
            // and its range ends at t.
            expectToken(Token::Colon);
            literal.location.end = endPosition();
            literal.type = expectAsmIdentifier();
        }
        else if (kind == LiteralKind::Boolean)
            fatalParserError("True and false are not valid literals.");
        return literal;
    }
    default:
        // No return follows, since fatalParserError leaves by throwing.
        fatalParserError(m_flavour == AsmFlavour::Plix ? "Literal or identifier expected."
                                                       : "Literal, identifier or instruction expected.");
    }
}

// The current token must be the "(" behind _callee. An instruction's argument count is enforced
// here, while a function call takes as many arguments as are written.
Expression Parser::parseCall(ElementaryOperation&& _callee)
{
    RecursionGuard recursionGuard(*this);
    if (auto const* instruction = std::get_if<assembly::Instruction>(&_callee))
    {
        // parseElementaryOperation creates no Instruction in Plix, so this fails only if the
        // parser itself is wrong.
        internalAssert(m_flavour != AsmFlavour::Plix, "Instructions are invalid in PLIX");
        auto functionalInstruction = createWithLocation<FunctionalInstruction>(instruction->location);
        functionalInstruction.instruction = instruction->instruction;
        // Needed although parseExpression refuses dup and swap too, because
        // parseStatementAfterOperation comes here directly.
        if (isDupInstruction(instruction->instruction))
            fatalParserError("DUPi instructions not allowed for functional notation");
        if (isSwapInstruction(instruction->instruction))
            fatalParserError("SWAPi instructions not allowed for functional notation");
        std::string const& name = instructionNames().at(instruction->instruction);
        int const arguments = instructionInfo(instruction->instruction).args;
        expectToken(Token::LParen);
        // With two arguments, the first pass demands a comma after its expression and the second
        // does not, as 2 < 2 is false. With none, the loop is skipped and only the closing
        // parenthesis is expected.
        for (int i = 0; i < arguments; ++i)
        {
            if (currentToken() == Token::RParen)
                fatalParserError("Expected expression " + expectedArguments(name, arguments));
            functionalInstruction.arguments.emplace_back(parseExpression());
            if (i + 1 < arguments)
            {
                if (currentToken() != Token::Comma)
                    fatalParserError("Expected ',' " + expectedArguments(name, arguments));
                advance();
            }
        }
        functionalInstruction.location.end = endPosition();
        // A comma at this point means too many arguments, so the message states the count; other
        // wrong tokens are left to expectToken.
        if (currentToken() == Token::Comma)
            fatalParserError("Expected ')' " + expectedArguments(name, arguments));
        expectToken(Token::RParen);
        return functionalInstruction;
    }
    if (auto* identifier = std::get_if<Identifier>(&_callee))
    {
        auto call = createWithLocation<FunctionCall>(identifier->location);
        call.functionName = std::move(*identifier);
        expectToken(Token::LParen);
        while (currentToken() != Token::RParen)
        {
            call.arguments.emplace_back(parseExpression());
            if (currentToken() == Token::RParen)
                break;
            expectToken(Token::Comma);
        }
        call.location.end = endPosition();
        expectToken(Token::RParen);
        return call;
    }
    // Only a Literal can get here, as in "1(2)".
    fatalParserError(m_flavour == AsmFlavour::Plix ? "Function name expected."
                                                   : "Assembly instruction or function name required in front of \"(\")");
}

std::string Parser::expectAsmIdentifier()
{
    // Copied first, because stepping to the next token changes the current literal.
    std::string name = currentLiteral();
    if (m_flavour == AsmFlavour::Plix)
        switch (currentToken())
        {
        // Plix also takes these keyword tokens as names. Bool is accepted here but not in
        // parseElementaryOperation, so it can name a type or variable but cannot start an
        // expression.
        case Token::Identifier:
        case Token::Return:
        case Token::Byte:
        case Token::Identity:
        case Token::Bool:
            advance();
            return name;
        default:
            break;
        }
    else if (instructions().count(name))
        fatalParserError("Cannot use instruction names for identifier names.");
    expectToken(Token::Identifier);
    return name;
}

} // namespace dev::corvel::assembly
