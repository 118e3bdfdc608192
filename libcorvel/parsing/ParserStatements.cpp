/*
 * Parses statements and settles whether one that begins like a name is a declaration or an
 * expression. parseStatement dispatches on the first token, and blocks, loops and conditionals
 * call back into it for their bodies. parseSimpleStatement may have to consume a path such as
 * `a.b[2]` before its meaning is known; the path is kept in an IndexAccessedPath and then turned
 * into a type name or an expression from which parsing continues. m_insideModifier, set while a
 * modifier is parsed, decides whether `_` is a placeholder. The semicolon after a simple, emit,
 * return or jump statement is consumed by parseStatement, not by the method that built the node.
 */
#include <libcorvel/parsing/Parser.h>

#include <libplix/inlineasm/AsmData.h>
#include <libplix/inlineasm/AsmParser.h>

#include <libsource/Scanner.h>

using namespace dev;
using namespace dev::corvel;

// An empty path tells the callers that nothing was read ahead and that the scanner still stands on
// the first token. Indices without a path would have nothing to apply to, hence the assertion.
bool Parser::IndexAccessedPath::empty() const
{
    if (!indices.empty())
        internalAssert(!path.empty(), "");
    return path.empty() && indices.empty();
}

ASTPointer<Block> Parser::parseBlock(ASTPointer<ASTString> const& _docString)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::LBrace);
    std::vector<ASTPointer<Statement>> statements;
    // The end of the source needs no test: it falls through to parsePrimaryExpression, which fails
    // fatally.
    while (currentToken() != Token::RBrace)
        statements.push_back(parseStatement());
    nodeFactory.markEndPosition();
    expectToken(Token::RBrace);
    return nodeFactory.createNode<Block>(_docString, statements);
}

ASTPointer<Statement> Parser::parseStatement()
{
    RecursionGuard recursionGuard(*this);
    // Fetched before anything is consumed, so that it relates to the start of the statement, and
    // then passed down to whichever node is built.
    ASTPointer<ASTString> docString = currentDocumentation();
    ASTPointer<Statement> statement;
    // Cases that return at once end in a body or take care of their own ending. Those that break
    // out still need the semicolon expected at the bottom.
    switch (currentToken())
    {
    case Token::LBrace:
        return parseBlock(docString);
    case Token::Assembly:
        return parseInlineAssembly(docString);
    case Token::If:
        return parseIfStatement(docString);
    case Token::While:
        return parseWhileStatement(docString);
    case Token::Do:
        return parseDoWhileStatement(docString);
    case Token::For:
        return parseForStatement(docString);
    case Token::Continue:
        // The node is built before advance(), while the keyword is still the current token, so its
        // range comes from the keyword.
        statement = ASTNodeFactory(*this).createNode<Continue>(docString);
        advance();
        break;
    case Token::Break:
        statement = ASTNodeFactory(*this).createNode<Break>(docString);
        advance();
        break;
    case Token::Throw:
        statement = ASTNodeFactory(*this).createNode<Throw>(docString);
        advance();
        break;
    case Token::Return:
    {
        ASTNodeFactory nodeFactory(*this);
        ASTPointer<Expression> expression;
        // A bare `return;` is made while the semicolon is current, so its range takes the semicolon in.
        if (advance() != Token::Semicolon)
        {
            expression = parseExpression();
            nodeFactory.setEndPositionFromNode(expression);
        }
        statement = nodeFactory.createNode<Return>(docString, expression);
        break;
    }
    case Token::Identifier:
        // `emit` is an ordinary identifier to the scanner, so a statement that begins with a
        // variable of that name is taken as an emit statement too.
        if (currentLiteral() == "emit")
            statement = parseEmitStatement(docString);
        else if (m_insideModifier && currentLiteral() == "_")
        {
            // Outside a modifier `_` is an ordinary identifier and goes to parseSimpleStatement.
            statement = ASTNodeFactory(*this).createNode<PlaceholderStatement>(docString);
            advance();
        }
        else
            statement = parseSimpleStatement(docString);
        break;
    default:
        statement = parseSimpleStatement(docString);
        break;
    }
    expectToken(Token::Semicolon);
    return statement;
}

ASTPointer<InlineAssembly> Parser::parseInlineAssembly(ASTPointer<ASTString> const& _docString)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::Assembly);
    // The name of the assembly language is optional, so `assembly {` and `assembly "orvixasm" {`
    // are treated alike.
    if (currentToken() == Token::StringLiteral)
    {
        if (currentLiteral() != "orvixasm")
            fatalParserError("Only \"orvixasm\" supported.");
        advance();
    }
    // The assembly parser reads the block from the shared scanner and leaves it on the token after the block.
    assembly::Parser asmParser(m_errorReporter, assembly::AsmFlavour::Loose);
    std::shared_ptr<assembly::Block> block = asmParser.parse(m_scanner, true);
    // After a failed block the reported errors fail the whole parse; its range ends where the scanner stopped.
    if (block)
        nodeFactory.setEndPosition(block->location.end);
    return nodeFactory.createNode<InlineAssembly>(_docString, block);
}

ASTPointer<IfStatement> Parser::parseIfStatement(ASTPointer<ASTString> const& _docString)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::If);
    expectToken(Token::LParen);
    ASTPointer<Expression> condition = parseExpression();
    expectToken(Token::RParen);
    ASTPointer<Statement> trueBody = parseStatement();
    ASTPointer<Statement> falseBody;
    // An `else` goes to the nearest `if`: in `if (a) if (b) x; else y;` the parseStatement call
    // for the outer body has already taken it when control gets back here. falseBody stays null if
    // there is none.
    if (currentToken() == Token::Else)
    {
        advance();
        falseBody = parseStatement();
        nodeFactory.setEndPositionFromNode(falseBody);
    }
    else
        nodeFactory.setEndPositionFromNode(trueBody);
    return nodeFactory.createNode<IfStatement>(_docString, condition, trueBody, falseBody);
}

ASTPointer<WhileStatement> Parser::parseWhileStatement(ASTPointer<ASTString> const& _docString)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::While);
    expectToken(Token::LParen);
    ASTPointer<Expression> condition = parseExpression();
    expectToken(Token::RParen);
    ASTPointer<Statement> body = parseStatement();
    nodeFactory.setEndPositionFromNode(body);
    // The last argument tells the two loop forms apart: false here, true for the form that runs
    // its body first.
    return nodeFactory.createNode<WhileStatement>(_docString, condition, body, false);
}

ASTPointer<WhileStatement> Parser::parseDoWhileStatement(ASTPointer<ASTString> const& _docString)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::Do);
    ASTPointer<Statement> body = parseStatement();
    expectToken(Token::While);
    expectToken(Token::LParen);
    ASTPointer<Expression> condition = parseExpression();
    expectToken(Token::RParen);
    nodeFactory.markEndPosition();
    // This semicolon belongs to the loop and is consumed here; parseStatement returns the node
    // directly and does not expect another.
    expectToken(Token::Semicolon);
    return nodeFactory.createNode<WhileStatement>(_docString, condition, body, true);
}

ASTPointer<ForStatement> Parser::parseForStatement(ASTPointer<ASTString> const& _docString)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    // All three parts are optional and stay null when left out, as in `for (;;)`.
    ASTPointer<Statement> initExpression;
    ASTPointer<Expression> conditionExpression;
    ASTPointer<ExpressionStatement> loopExpression;
    expectToken(Token::For);
    expectToken(Token::LParen);
    // The first part may be a declaration or an expression, so it goes through
    // parseSimpleStatement, which leaves the semicolon current. The last part goes to
    // parseExpressionStatement and so cannot declare anything.
    if (currentToken() != Token::Semicolon)
        initExpression = parseSimpleStatement(nullptr);
    expectToken(Token::Semicolon);
    if (currentToken() != Token::Semicolon)
        conditionExpression = parseExpression();
    expectToken(Token::Semicolon);
    if (currentToken() != Token::RParen)
        loopExpression = parseExpressionStatement(nullptr);
    expectToken(Token::RParen);
    ASTPointer<Statement> body = parseStatement();
    nodeFactory.setEndPositionFromNode(body);
    return nodeFactory.createNode<ForStatement>(_docString, initExpression, conditionExpression, loopExpression, body);
}

ASTPointer<EmitStatement> Parser::parseEmitStatement(ASTPointer<ASTString> const& _docString)
{
    ASTNodeFactory nodeFactory(*this);
    advance();
    // Two ranges are needed: the statement starts at `emit`, the call inside it at the event name.
    // Both end at the closing parenthesis.
    ASTNodeFactory eventCallNodeFactory(*this);
    if (currentToken() != Token::Identifier)
        fatalParserError("Expected event name or path.");

    // Borrows the path structure, without indices, so that `L.E` becomes a member access in the
    // same way as elsewhere. Brackets are not read, so `emit a[1](x)` fails at the parenthesis
    // expected below.
    IndexAccessedPath iap;
    while (true)
    {
        iap.path.push_back(parseIdentifier());
        if (currentToken() != Token::Period)
            break;
        advance();
    }
    ASTPointer<Expression> eventName = expressionFromIndexAccessStructure(iap);
    expectToken(Token::LParen);
    auto [arguments, names] = parseFunctionCallArguments();
    eventCallNodeFactory.markEndPosition();
    nodeFactory.markEndPosition();
    expectToken(Token::RParen);
    auto eventCall = eventCallNodeFactory.createNode<FunctionCall>(eventName, arguments, names);
    return nodeFactory.createNode<EmitStatement>(_docString, eventCall);
}

ASTPointer<Statement> Parser::parseSimpleStatement(ASTPointer<ASTString> const& _docString)
{
    RecursionGuard recursionGuard(*this);
    if (currentToken() != Token::LParen)
    {
        // For a declaration the path may be empty, for example after `uint x` or `var x`. The type
        // passed on is then null, and parseVariableDeclarationStatement reads it from the scanner.
        auto [kind, path] = tryParseIndexAccessedPath();
        switch (kind)
        {
        case LookAheadInfo::VariableDeclarationStatement:
            return parseVariableDeclarationStatement(_docString, typeNameFromIndexAccessStructure(path));
        case LookAheadInfo::ExpressionStatement:
            return parseExpressionStatement(_docString, expressionFromIndexAccessStructure(path));
        default:
            internalAssert(false, "");
        }
    }

    // A tuple: `(uint a, , T b) = value;` declares, `(a, , b) = value;` and `(x + 1) * 2;` are expressions.
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::LParen);
    // Leading commas come before anything that shows the kind of tuple, so they are only counted
    // here. For `(,,x)` the count is 2, and the chosen branch starts its list with two null
    // entries.
    size_t emptyComponents = 0;
    while (currentToken() == Token::Comma)
    {
        advance();
        ++emptyComponents;
    }
    auto [kind, path] = tryParseIndexAccessedPath();
    switch (kind)
    {
    case LookAheadInfo::VariableDeclarationStatement:
    {
        std::vector<ASTPointer<VariableDeclaration>> variables(emptyComponents);
        VarDeclParserOptions options;
        options.allowLocationSpecifier = true;
        // Only the first component was read ahead. The later ones parse their own type, so each
        // needs one unless it is left out.
        variables.push_back(parseVariableDeclaration(options, typeNameFromIndexAccessStructure(path)));
        while (currentToken() != Token::RParen)
        {
            expectToken(Token::Comma);
            // A comma or the closing parenthesis right after a comma stands for an omitted
            // component, so `(uint a, ) = f();` has two entries, the second null.
            if (currentToken() == Token::Comma || currentToken() == Token::RParen)
                variables.push_back(nullptr);
            else
                variables.push_back(parseVariableDeclaration(options));
        }
        expectToken(Token::RParen);
        // The value is mandatory for a tuple with types, unlike in
        // parseVariableDeclarationStatement.
        expectToken(Token::Assign);
        ASTPointer<Expression> value = parseExpression();
        nodeFactory.setEndPositionFromNode(value);
        return nodeFactory.createNode<VariableDeclarationStatement>(_docString, variables, value);
    }
    case LookAheadInfo::ExpressionStatement:
    {
        std::vector<ASTPointer<Expression>> components(emptyComponents);
        // The path is only the beginning of the first component: in `(a[1] + 2, b)` parsing goes
        // on from `a[1]` with the plus.
        components.push_back(parseExpression(expressionFromIndexAccessStructure(path)));
        while (currentToken() != Token::RParen)
        {
            expectToken(Token::Comma);
            if (currentToken() == Token::Comma || currentToken() == Token::RParen)
                components.push_back(nullptr);
            else
                components.push_back(parseExpression());
        }
        nodeFactory.markEndPosition();
        expectToken(Token::RParen);
        // The tuple may in turn be just the start of the statement. Passing it on lets `* 2` or `=
        // f()` after the parenthesis join the same expression.
        return parseExpressionStatement(_docString, nodeFactory.createNode<TupleExpression>(components, false));
    }
    default:
        internalAssert(false, "");
    }
    return nullptr;
}

ASTPointer<VariableDeclarationStatement>
Parser::parseVariableDeclarationStatement(ASTPointer<ASTString> const& _docString,
                                          ASTPointer<TypeName> const& _lookAheadArrayType)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    // The tokens of a type read ahead are already gone, so the range is taken from the type and
    // not from the current token.
    if (_lookAheadArrayType)
        nodeFactory.setLocation(_lookAheadArrayType->location());
    std::vector<ASTPointer<VariableDeclaration>> variables;
    ASTPointer<Expression> value;
    // Both tokens have to be looked at before anything is consumed, since `var x` must reach
    // parseVariableDeclaration with `var` still current.
    if (!_lookAheadArrayType && currentToken() == Token::Var && peekNextToken() == Token::LParen)
    {
        // `var (a, , b) = ...;`
        advance();
        advance();
        if (currentToken() != Token::RParen)
            while (true)
            {
                // Stays null for a gap, so `var (a, , b)` yields three entries with the middle one
                // null. `var ()` skips the loop and yields none.
                ASTPointer<VariableDeclaration> variable;
                if (currentToken() != Token::Comma && currentToken() != Token::RParen)
                {
                    ASTNodeFactory variableFactory(*this);
                    variableFactory.markEndPosition();
                    // The null type pointer records that no type was written, just as
                    // parseTypeName returns null for `var`.
                    variable = variableFactory.createNode<VariableDeclaration>(ASTPointer<TypeName>(), expectIdentifierToken(),
                                                                               ASTPointer<Expression>(),
                                                                               Declaration::Visibility::Default);
                }
                variables.push_back(variable);
                if (currentToken() == Token::RParen)
                    break;
                expectToken(Token::Comma);
            }
        nodeFactory.markEndPosition();
        // The closing parenthesis is current on both paths to this line, so it is skipped without
        // a check.
        advance();
    }
    else
    {
        VarDeclParserOptions options;
        options.allowVar = true;
        options.allowLocationSpecifier = true;
        // allowInitialValue is not requested, so the `=` stays current and the value goes into the
        // statement, not into the variable.
        variables.push_back(parseVariableDeclaration(options, _lookAheadArrayType));
        nodeFactory.setEndPositionFromNode(variables.back());
    }
    if (currentToken() == Token::Assign)
    {
        advance();
        value = parseExpression();
        nodeFactory.setEndPositionFromNode(value);
    }
    return nodeFactory.createNode<VariableDeclarationStatement>(_docString, variables, value);
}

ASTPointer<ExpressionStatement> Parser::parseExpressionStatement(ASTPointer<ASTString> const& _docString,
                                                                 ASTPointer<Expression> const& _partialParserResult)
{
    RecursionGuard recursionGuard(*this);
    ASTPointer<Expression> expression = parseExpression(_partialParserResult);
    // The statement takes its range from the expression, so the semicolon, still unread, lies
    // outside it.
    return ASTNodeFactory(*this, expression).createNode<ExpressionStatement>(_docString, expression);
}

// Classifies from the current and the next token without moving the scanner. IndexAccessStructure
// means that two tokens are not enough.
Parser::LookAheadInfo Parser::peekStatementType() const
{
    Token::Value const token = currentToken();
    if (token == Token::Mapping || token == Token::Function || token == Token::Var)
        return LookAheadInfo::VariableDeclarationStatement;
    if (Token::isElementaryTypeName(token) || token == Token::Identifier)
    {
        Token::Value const next = peekNextToken();
        // Two names in a row, or a type followed by a location, can only be a declaration: `T x`,
        // `uint memory x`.
        if (next == Token::Identifier || Token::isLocationSpecifier(next))
            return LookAheadInfo::VariableDeclarationStatement;
        // `T[2] x;` and `x[2] = 1;` begin alike, as do `L.T x;` and `l.f();`, so the path has to
        // be read before the kind is known.
        if (next == Token::LBrack || next == Token::Period)
            return LookAheadInfo::IndexAccessStructure;
    }
    return LookAheadInfo::ExpressionStatement;
}

// Resolves the open case, so callers only get a declaration or an expression. The path is empty
// unless tokens were consumed. Since the scanner cannot go back, a path that is not empty must be
// used by the caller.
std::pair<Parser::LookAheadInfo, Parser::IndexAccessedPath> Parser::tryParseIndexAccessedPath()
{
    LookAheadInfo const kind = peekStatementType();
    if (kind != LookAheadInfo::IndexAccessStructure)
        return {kind, IndexAccessedPath()};
    IndexAccessedPath path = parseIndexAccessedPath();
    // What follows the path decides: `a.b[2] c` declares c, while `a.b[2] = c` is an expression.
    bool const declaration = currentToken() == Token::Identifier || Token::isLocationSpecifier(currentToken());
    return {declaration ? LookAheadInfo::VariableDeclarationStatement : LookAheadInfo::ExpressionStatement, std::move(path)};
}

// Must start on an identifier or an elementary type word; the else branch takes anything that is
// not an identifier for a type word. In `a.b[1].c` it stops after the brackets, and `.c` is left
// to the loop in parseLeftHandSideExpression.
Parser::IndexAccessedPath Parser::parseIndexAccessedPath()
{
    IndexAccessedPath iap;
    if (currentToken() == Token::Identifier)
    {
        iap.path.push_back(parseIdentifier());
        while (currentToken() == Token::Period)
        {
            advance();
            iap.path.push_back(parseIdentifier());
        }
    }
    else
    {
        iap.path.push_back(ASTNodeFactory(*this).createNode<ElementaryTypeNameExpression>(currentElementaryTypeName()));
        advance();
    }
    while (currentToken() == Token::LBrack)
    {
        expectToken(Token::LBrack);
        ASTPointer<Expression> index;
        if (currentToken() != Token::RBrack)
            index = parseExpression();
        // The range runs from the start of the path to the closing bracket, which is current now.
        // It is stored with the index because the nodes are built later, when the scanner has
        // moved on. An empty pair of brackets is kept as a null index.
        SourceLocation indexLocation = iap.path.front()->location();
        indexLocation.end = endPosition();
        iap.indices.emplace_back(index, indexLocation);
        expectToken(Token::RBrack);
    }
    return iap;
}

ASTPointer<TypeName> Parser::typeNameFromIndexAccessStructure(IndexAccessedPath const& _pathAndIndices)
{
    if (_pathAndIndices.empty())
        return {};

    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    SourceLocation location = _pathAndIndices.path.front()->location();
    location.end = _pathAndIndices.path.back()->location().end;
    nodeFactory.setLocation(location);

    ASTPointer<TypeName> type;
    // A path holds either one elementary type word or a series of identifiers, and the first
    // element tells which. The reference cast below would throw on any other mix.
    if (auto typeName = std::dynamic_pointer_cast<ElementaryTypeNameExpression const>(_pathAndIndices.path.front()))
    {
        internalAssert(_pathAndIndices.path.size() == 1, "");
        type = nodeFactory.createNode<ElementaryTypeName>(typeName->typeName());
    }
    else
    {
        std::vector<ASTString> path;
        for (auto const& element : _pathAndIndices.path)
            path.push_back(dynamic_cast<Identifier const&>(*element).name());
        type = nodeFactory.createNode<UserDefinedTypeName>(path);
    }
    // The index expressions now serve as array lengths, applied from left to right as in
    // parseTypeNameSuffix; a null one is passed on as a missing length.
    for (auto const& [length, indexLocation] : _pathAndIndices.indices)
    {
        nodeFactory.setLocation(indexLocation);
        type = nodeFactory.createNode<ArrayTypeName>(type, length);
    }
    return type;
}

ASTPointer<Expression> Parser::expressionFromIndexAccessStructure(IndexAccessedPath const& _pathAndIndices)
{
    if (_pathAndIndices.empty())
        return {};

    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this, _pathAndIndices.path.front());
    ASTPointer<Expression> expression(_pathAndIndices.path.front());
    // The first element is already the innermost expression. For `a.b.c` the loop makes `a.b` and
    // then `(a.b).c`, each range running from the start of a to the end of the newest part.
    for (size_t i = 1; i < _pathAndIndices.path.size(); ++i)
    {
        SourceLocation location(_pathAndIndices.path.front()->location());
        location.end = _pathAndIndices.path[i]->location().end;
        nodeFactory.setLocation(location);
        auto const& member = dynamic_cast<Identifier const&>(*_pathAndIndices.path[i]);
        expression = nodeFactory.createNode<MemberAccess>(expression, std::make_shared<ASTString>(member.name()));
    }
    // The same brackets that would be array lengths in a type become index accesses here, so
    // `x[1][2]` gives an access with index 2 on top of one with index 1.
    for (auto const& [index, indexLocation] : _pathAndIndices.indices)
    {
        nodeFactory.setLocation(indexLocation);
        expression = nodeFactory.createNode<IndexAccess>(expression, index);
    }
    return expression;
}
