/*
 * Turns the tokens of functions, structs, enums, events, modifiers, variables and type names into
 * syntax tree nodes by recursive descent. The methods share one scanner position: a method is
 * entered with the first token of its construct current and leaves the token after the construct
 * current. Parameters, struct members and state variables all go through parseVariableDeclaration,
 * which callers steer with VarDeclParserOptions, and types go through parseTypeName. Where a node
 * ends on a closing token, markEndPosition has to run before that token is consumed. After
 * parserError parsing carries on, so the code there must still move past the bad token.
 */
#include <libcorvel/parsing/Parser.h>

#include <libsource/Scanner.h>

#include <libcore/Common.h>

using namespace dev;
using namespace dev::corvel;

// Maps the token to a visibility and consumes it. The caller must have checked the kind of token
// and must pass the current one: another kind trips the assertion, and advance() steps past
// whatever is current.
Declaration::Visibility Parser::parseVisibilitySpecifier(Token::Value _token)
{
    Declaration::Visibility visibility = Declaration::Visibility::Default;
    if (_token == Token::Public)
        visibility = Declaration::Visibility::Public;
    else if (_token == Token::Internal)
        visibility = Declaration::Visibility::Internal;
    else if (_token == Token::Private)
        visibility = Declaration::Visibility::Private;
    else if (_token == Token::External)
        visibility = Declaration::Visibility::External;
    else
        internalAssert(false, "Invalid visibility specifier.");
    advance();
    return visibility;
}

// `view` and `constant` both give View, so the node does not show which word was written. No word
// maps to NonPayable, which lets parseFunctionHeader use that value as its mark for "nothing given
// yet".
StateMutability Parser::parseStateMutability(Token::Value _token)
{
    StateMutability stateMutability = StateMutability::NonPayable;
    if (_token == Token::Payable)
        stateMutability = StateMutability::Payable;
    else if (_token == Token::View || _token == Token::Constant)
        stateMutability = StateMutability::View;
    else if (_token == Token::Pure)
        stateMutability = StateMutability::Pure;
    else
        internalAssert(false, "Invalid state mutability specifier.");
    advance();
    return stateMutability;
}

// Reads what functions, constructors and function types have in common and stops before a body, a
// semicolon or a variable name. _forceEmptyName is for types, which carry no name. _allowModifiers
// lets identifiers after the parameters count as modifier invocations. _contractName may be null;
// if set, a function of that name counts as a constructor.
Parser::FunctionHeaderParserResult Parser::parseFunctionHeader(bool _forceEmptyName, bool _allowModifiers,
                                                               ASTString const* _contractName)
{
    RecursionGuard recursionGuard(*this);
    FunctionHeaderParserResult result;
    // "constructor" arrives as an ordinary identifier and not as a token of its own, so it has to
    // be recognised by its text.
    if (currentToken() == Token::Identifier && currentLiteral() == "constructor")
        result.isConstructor = true;
    else
        internalAssert(currentToken() == Token::Function, "Function or constructor expected.");
    advance();

    // An absent name becomes an empty string and not a null pointer, so the code below can
    // dereference it freely. With _forceEmptyName a written name is not skipped: `function f(`
    // then fails in parseParameterList, which expects the parenthesis.
    if (result.isConstructor || _forceEmptyName || currentToken() == Token::LParen)
        result.name = std::make_shared<ASTString>();
    else
        result.name = expectIdentifierToken();
    // A constructor found this way keeps its name: in contract C, `function C()` yields the name
    // "C", while `constructor()` yields an empty one.
    if (!result.name->empty() && _contractName && *result.name == *_contractName)
        result.isConstructor = true;

    VarDeclParserOptions options;
    options.allowLocationSpecifier = true;
    result.parameters = parseParameterList(options);
    // Modifiers, visibility and mutability may be mixed in any order. The loop ends at the first
    // token it does not take, so `returns` has to come after all of them.
    while (true)
    {
        Token::Value const token = currentToken();
        // An unnamed header without modifiers may be the type of a state variable: `function() internal x;`.
        bool const mayBeVariableType = result.name->empty() && !result.isConstructor;
        if (_allowModifiers && token == Token::Identifier)
        {
            // One token of look-ahead decides. In `function() internal x;` a semicolon follows x,
            // so x is left to the caller as a variable name; in `function() m {` the brace makes m
            // a modifier. It follows that `function() m;` is read as a variable named m.
            if (mayBeVariableType && (peekNextToken() == Token::Semicolon || peekNextToken() == Token::Assign))
                break;
            result.modifiers.push_back(parseModifierInvocation());
        }
        else if (Token::isVisibilitySpecifier(token))
        {
            if (result.visibility == Declaration::Visibility::Default)
                result.visibility = parseVisibilitySpecifier(token);
            else
            {
                // A function type may carry its own visibility besides that of the variable. In
                // `function() internal public x;` the first word belongs to the type, and the loop
                // stops at `public` so that parseVariableDeclaration can take it. In `function()
                // public internal x;` the first word does not qualify as part of a type, so the
                // second is reported as a duplicate.
                bool const typeVisibility = result.visibility == Declaration::Visibility::External ||
                                            result.visibility == Declaration::Visibility::Internal;
                if (typeVisibility && result.modifiers.empty() && mayBeVariableType)
                    break;
                parserError("Visibility already specified as \"" + Declaration::visibilityToString(result.visibility) + "\".");
                // The rejected word must be consumed, or the loop would meet the same token again
                // and never end.
                advance();
            }
        }
        else if (Token::isStateMutabilitySpecifier(token))
        {
            // NonPayable stands for "not set". `payable view` therefore keeps Payable and reports
            // the second word.
            if (result.stateMutability == StateMutability::NonPayable)
                result.stateMutability = parseStateMutability(token);
            else
            {
                parserError("State mutability already specified as \"" + stateMutabilityToString(result.stateMutability) + "\".");
                advance();
            }
        }
        else
            break;
    }
    if (currentToken() == Token::Returns)
    {
        advance();
        // The false forbids an empty list: for `returns ()` the closing parenthesis reaches
        // parseTypeName, which raises a fatal error.
        result.returnParameters = parseParameterList(options, false);
    }
    else
        result.returnParameters = createEmptyParameterList();
    return result;
}

// Both constructs start with `function`, so the header is parsed first, and the choice is made
// from its contents and the token that stopped it. The result is either a FunctionDefinition or a
// VariableDeclaration, hence the common base type.
ASTPointer<ASTNode> Parser::parseFunctionDefinitionOrFunctionTypeStateVariable(ASTString const* _contractName)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    ASTPointer<ASTString> docString = currentDocumentation();
    FunctionHeaderParserResult header = parseFunctionHeader(false, true, _contractName);

    // A constructor, a modifier or a name settles that this is a function. Otherwise the next
    // token decides: `function() payable {` stops at the brace and is a function, while
    // `function() internal returns (uint) x;` stops at x and is a variable.
    if (header.isConstructor || !header.modifiers.empty() || !header.name->empty() || currentToken() == Token::Semicolon ||
        currentToken() == Token::LBrace)
    {
        // Stays null for a function without a body, such as `function f();`.
        ASTPointer<Block> block;
        // Marked while the semicolon is still current, so a function without a body ends there. If
        // there is a body, the end of the block replaces this mark.
        nodeFactory.markEndPosition();
        if (currentToken() == Token::Semicolon)
            advance();
        else
        {
            block = parseBlock(nullptr);
            nodeFactory.setEndPositionFromNode(block);
        }
        return nodeFactory.createNode<FunctionDefinition>(header.name, header.visibility, header.stateMutability,
                                                          header.isConstructor, docString, header.parameters, header.modifiers,
                                                          header.returnParameters, block);
    }

    // A state variable of function type; its type ends with the token after the header.
    ASTPointer<TypeName> type = nodeFactory.createNode<FunctionTypeName>(header.parameters, header.returnParameters,
                                                                         header.visibility, header.stateMutability);
    // The header loop stops at a bracket, so the array part of `function() external[] x;` is added
    // here.
    type = parseTypeNameSuffix(type, nodeFactory);
    VarDeclParserOptions options;
    options.isStateVariable = true;
    options.allowInitialValue = true;
    // The type is handed over as already parsed, so parsing resumes at the variable's own
    // specifiers, such as `public`.
    auto variable = parseVariableDeclaration(options, type);
    expectToken(Token::Semicolon);
    return variable;
}

ASTPointer<StructDefinition> Parser::parseStructDefinition()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::Struct);
    ASTPointer<ASTString> name = expectIdentifierToken();
    std::vector<ASTPointer<VariableDeclaration>> members;
    expectToken(Token::LBrace);
    // `struct S {}` skips the loop and yields a node without members; unlike in
    // parseEnumDefinition, no error is raised for it. The end of the source needs no test, because
    // parseTypeName fails fatally on a token that cannot start a type.
    while (currentToken() != Token::RBrace)
    {
        members.push_back(parseVariableDeclaration(VarDeclParserOptions()));
        expectToken(Token::Semicolon);
    }
    nodeFactory.markEndPosition();
    expectToken(Token::RBrace);
    return nodeFactory.createNode<StructDefinition>(name, members);
}

ASTPointer<EnumValue> Parser::parseEnumValue()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    // The value is a single token, so its end is marked before expectIdentifierToken steps past
    // it.
    nodeFactory.markEndPosition();
    return nodeFactory.createNode<EnumValue>(expectIdentifierToken());
}

ASTPointer<EnumDefinition> Parser::parseEnumDefinition()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::Enum);
    ASTPointer<ASTString> name = expectIdentifierToken();
    std::vector<ASTPointer<EnumValue>> members;
    expectToken(Token::LBrace);
    while (currentToken() != Token::RBrace)
    {
        members.push_back(parseEnumValue());
        if (currentToken() == Token::RBrace)
            break;
        // A comma promises another value: `{A, B}` leaves the loop at the brace after B, while
        // `{A, }` ends in the fatal error below.
        expectToken(Token::Comma);
        if (currentToken() != Token::Identifier)
            fatalParserError("Expected identifier after ','");
    }
    // Not fatal: the error is recorded and the empty enum node is still built.
    if (members.empty())
        parserError("enum with no members is not allowed.");
    nodeFactory.markEndPosition();
    expectToken(Token::RBrace);
    return nodeFactory.createNode<EnumDefinition>(name, members);
}

// Serves state variables, struct members, parameters and local variables. If _lookAheadArrayType
// is set, the caller has already consumed the type, and the scanner must stand on the token after
// it. The type can be null after `var`, so it is tested before use.
ASTPointer<VariableDeclaration> Parser::parseVariableDeclaration(VarDeclParserOptions const& _options,
                                                                 ASTPointer<TypeName> const& _lookAheadArrayType)
{
    RecursionGuard recursionGuard(*this);
    // A type read ahead lies before the current token. Starting from that type keeps it inside the
    // range of the declaration.
    ASTNodeFactory nodeFactory = _lookAheadArrayType ? ASTNodeFactory(*this, _lookAheadArrayType) : ASTNodeFactory(*this);
    ASTPointer<TypeName> type;
    if (_lookAheadArrayType)
        type = _lookAheadArrayType;
    else
    {
        type = parseTypeName(_options.allowVar);
        if (type)
            nodeFactory.setEndPositionFromNode(type);
    }

    bool isIndexed = false;
    bool isDeclaredConst = false;
    Declaration::Visibility visibility = Declaration::Visibility::Default;
    VariableDeclaration::Location location = VariableDeclaration::Location::Default;
    // Specifiers may stand in any order between type and name. A word the options do not admit
    // ends the loop and is left current, where the name or, for an unnamed declaration, the
    // caller's next token is expected.
    while (true)
    {
        Token::Value const token = currentToken();
        if (_options.isStateVariable && Token::isVariableVisibilitySpecifier(token))
        {
            if (visibility == Declaration::Visibility::Default)
                visibility = parseVisibilitySpecifier(token);
            else
            {
                parserError("Visibility already specified as \"" + Declaration::visibilityToString(visibility) + "\".");
                advance();
            }
        }
        else if (_options.allowIndexed && token == Token::Indexed)
        {
            isIndexed = true;
            advance();
        }
        else if (token == Token::Constant)
        {
            // No option guards this branch, so the flag can also be set on parameters, struct
            // members and local variables; it is passed on in the node.
            isDeclaredConst = true;
            advance();
        }
        else if (_options.allowLocationSpecifier && Token::isLocationSpecifier(token))
        {
            // On either error the location keeps its earlier value, and the token is still
            // consumed below so that the loop moves on. `var memory x` takes the second branch, as
            // `var` leaves the type null.
            if (location != VariableDeclaration::Location::Default)
                parserError("Location already specified.");
            else if (!type)
                parserError("Location specifier needs explicit type name.");
            else
                location =
                    token == Token::Memory ? VariableDeclaration::Location::Memory : VariableDeclaration::Location::Storage;
            advance();
        }
        else
            break;
    }

    // Sets the end to the name, which is current now. It is moved back to the type if there is no
    // name, and forward to the initial value if there is one.
    nodeFactory.markEndPosition();
    ASTPointer<ASTString> identifier;
    if (_options.allowEmptyName && currentToken() != Token::Identifier)
    {
        identifier = std::make_shared<ASTString>();
        // With both options set, `var` could stand with neither a type nor a name. Callers must
        // not combine them.
        internalAssert(!_options.allowVar, "");
        // An unnamed declaration ends with its type.
        if (type)
            nodeFactory.setEndPositionFromNode(type);
    }
    else
        identifier = expectIdentifierToken();

    ASTPointer<Expression> value;
    // Without allowInitialValue the `=` stays current for the caller.
    // parseVariableDeclarationStatement relies on this, because there the value belongs to the
    // statement.
    if (_options.allowInitialValue && currentToken() == Token::Assign)
    {
        advance();
        value = parseExpression();
        nodeFactory.setEndPositionFromNode(value);
    }
    return nodeFactory.createNode<VariableDeclaration>(type, identifier, value, visibility, _options.isStateVariable, isIndexed,
                                                       isDeclaredConst, location);
}

ASTPointer<ModifierDefinition> Parser::parseModifierDefinition()
{
    RecursionGuard recursionGuard(*this);
    m_insideModifier = true;
    // Clears the flag on every way out, an exception from parseBlock included, so that `_` does
    // not stay special in later functions. Resetting to false and not to the previous value is
    // enough, since statements never lead back into this method.
    ScopeGuard resetModifierFlag([this] { m_insideModifier = false; });

    ASTNodeFactory nodeFactory(*this);
    ASTPointer<ASTString> docString = currentDocumentation();
    expectToken(Token::Modifier);
    ASTPointer<ASTString> name(expectIdentifierToken());
    ASTPointer<ParameterList> parameters;
    // The parentheses are optional: `modifier m {` gets an empty parameter list, not a null one.
    if (currentToken() == Token::LParen)
    {
        VarDeclParserOptions options;
        options.allowIndexed = true;
        options.allowLocationSpecifier = true;
        parameters = parseParameterList(options);
    }
    else
        parameters = createEmptyParameterList();
    ASTPointer<Block> block = parseBlock(nullptr);
    nodeFactory.setEndPositionFromNode(block);
    return nodeFactory.createNode<ModifierDefinition>(name, docString, parameters, block);
}

ASTPointer<EventDefinition> Parser::parseEventDefinition()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    ASTPointer<ASTString> docString = currentDocumentation();
    expectToken(Token::Event);
    ASTPointer<ASTString> name(expectIdentifierToken());
    VarDeclParserOptions options;
    options.allowIndexed = true;
    ASTPointer<ParameterList> parameters = parseParameterList(options);
    bool anonymous = false;
    if (currentToken() == Token::Anonymous)
    {
        anonymous = true;
        advance();
    }
    nodeFactory.markEndPosition();
    expectToken(Token::Semicolon);
    return nodeFactory.createNode<EventDefinition>(name, docString, parameters, anonymous);
}

ASTPointer<UsingForDirective> Parser::parseUsingDirective()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::Using);
    ASTPointer<UserDefinedTypeName> library(parseUserDefinedTypeName());
    ASTPointer<TypeName> typeName;
    expectToken(Token::For);
    // The star leaves typeName null, so `using L for *;` yields a node without a type.
    if (currentToken() == Token::Mul)
        advance();
    else
        typeName = parseTypeName(false);
    nodeFactory.markEndPosition();
    expectToken(Token::Semicolon);
    return nodeFactory.createNode<UsingForDirective>(library, typeName);
}

ASTPointer<ModifierInvocation> Parser::parseModifierInvocation()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    ASTPointer<Identifier> name(parseIdentifier());
    auto arguments = parseOptionalCallArguments(nodeFactory, name);
    return nodeFactory.createNode<ModifierInvocation>(name, std::move(arguments));
}

// A null result means there were no parentheses, an empty vector means `m()`, so the two spellings
// stay distinct. The end of the caller's node is set here as well: at the name in the first case,
// at the closing parenthesis in the second.
std::unique_ptr<std::vector<ASTPointer<Expression>>> Parser::parseOptionalCallArguments(ASTNodeFactory& _nodeFactory,
                                                                                        ASTPointer<ASTNode> const& _name)
{
    if (currentToken() != Token::LParen)
    {
        _nodeFactory.setEndPositionFromNode(_name);
        return nullptr;
    }
    advance();
    auto arguments = std::make_unique<std::vector<ASTPointer<Expression>>>(parseFunctionCallListArguments());
    _nodeFactory.markEndPosition();
    expectToken(Token::RParen);
    return arguments;
}

ASTPointer<Identifier> Parser::parseIdentifier()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    nodeFactory.markEndPosition();
    return nodeFactory.createNode<Identifier>(expectIdentifierToken());
}

ASTPointer<UserDefinedTypeName> Parser::parseUserDefinedTypeName()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    nodeFactory.markEndPosition();
    std::vector<ASTString> identifierPath{*expectIdentifierToken()};
    while (currentToken() == Token::Period)
    {
        advance();
        // The end moves along with each part, so the range of `A.B.C` reaches to C.
        nodeFactory.markEndPosition();
        identifierPath.push_back(*expectIdentifierToken());
    }
    return nodeFactory.createNode<UserDefinedTypeName>(identifierPath);
}

ASTPointer<TypeName> Parser::parseTypeNameSuffix(ASTPointer<TypeName> _type, ASTNodeFactory& _nodeFactory)
{
    RecursionGuard recursionGuard(*this);
    // Wraps from left to right: `uint[2][3]` first becomes an array of 2 uint and then an array of
    // 3 of those. `[]` leaves the length null. The start comes from the caller's factory and stays
    // the same for each layer.
    while (currentToken() == Token::LBrack)
    {
        advance();
        ASTPointer<Expression> length;
        if (currentToken() != Token::RBrack)
            length = parseExpression();
        _nodeFactory.markEndPosition();
        expectToken(Token::RBrack);
        _type = _nodeFactory.createNode<ArrayTypeName>(_type, length);
    }
    return _type;
}

// Returns null for `var`, even when it is allowed, so callers that can meet it must test the
// result.
ASTPointer<TypeName> Parser::parseTypeName(bool _allowVar)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    ASTPointer<TypeName> type;
    Token::Value const token = currentToken();
    if (Token::isElementaryTypeName(token))
    {
        // A factory of its own keeps this range to the type word, while nodeFactory stays free for
        // array suffixes.
        type = ASTNodeFactory(*this).createNode<ElementaryTypeName>(currentElementaryTypeName());
        advance();
    }
    else if (token == Token::Var)
    {
        if (!_allowVar)
            parserError("Expected explicit type name.");
        advance();
    }
    else if (token == Token::Function)
        type = parseFunctionType();
    else if (token == Token::Mapping)
        type = parseMapping();
    else if (token == Token::Identifier)
        type = parseUserDefinedTypeName();
    else
        fatalParserError("Expected type name");

    // Array types start where their base type starts.
    if (type)
        type = parseTypeNameSuffix(type, nodeFactory);
    return type;
}

ASTPointer<FunctionTypeName> Parser::parseFunctionType()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    // Modifiers are off, so an identifier after the header stays current and can become the name
    // of the parameter or variable.
    FunctionHeaderParserResult header = parseFunctionHeader(true, false, nullptr);
    internalAssert(!header.isConstructor, "Tried to parse type as constructor.");
    return nodeFactory.createNode<FunctionTypeName>(header.parameters, header.returnParameters, header.visibility,
                                                    header.stateMutability);
}

ASTPointer<Mapping> Parser::parseMapping()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::Mapping);
    expectToken(Token::LParen);
    // Checked here because parseTypeName would also accept a mapping or a user-defined type as the
    // key. The value goes through parseTypeName, which is what makes nested mappings work.
    if (!Token::isElementaryTypeName(currentToken()))
        fatalParserError("Expected elementary type name for mapping key type");
    ASTPointer<ElementaryTypeName> keyType = ASTNodeFactory(*this).createNode<ElementaryTypeName>(currentElementaryTypeName());
    advance();
    expectToken(Token::Arrow);
    ASTPointer<TypeName> valueType = parseTypeName(false);
    nodeFactory.markEndPosition();
    expectToken(Token::RParen);
    return nodeFactory.createNode<Mapping>(keyType, valueType);
}

ASTPointer<ParameterList> Parser::parseParameterList(VarDeclParserOptions const& _options, bool _allowEmpty)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    std::vector<ASTPointer<VariableDeclaration>> parameters;
    VarDeclParserOptions options(_options);
    // Works on a copy, since names may be left out in a list whatever the caller asked for:
    // `(uint, bool b)` is accepted.
    options.allowEmptyName = true;
    expectToken(Token::LParen);
    if (!_allowEmpty || currentToken() != Token::RParen)
    {
        parameters.push_back(parseVariableDeclaration(options));
        while (currentToken() != Token::RParen)
        {
            // Caught before the comma is consumed. Otherwise `(uint a, )` would fail in
            // parseTypeName with a message about a missing type.
            if (currentToken() == Token::Comma && peekNextToken() == Token::RParen)
                fatalParserError("Unexpected trailing comma in parameter list.");
            expectToken(Token::Comma);
            parameters.push_back(parseVariableDeclaration(options));
        }
    }
    nodeFactory.markEndPosition();
    // The closing parenthesis is known to be current here, both after the loop and for an empty
    // list, so no check is needed.
    advance();
    return nodeFactory.createNode<ParameterList>(parameters);
}
