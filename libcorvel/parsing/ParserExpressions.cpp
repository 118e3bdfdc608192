/*
 * Parses expressions, from assignments and conditionals down through binary and unary operators to
 * calls, member access and literals. Control runs from parseExpression through
 * parseBinaryExpression, parseUnaryExpression and parseLeftHandSideExpression to
 * parsePrimaryExpression, and brackets or arguments lead back to the top. The first four accept an
 * expression whose tokens a caller has already consumed; it is handed down until
 * parseLeftHandSideExpression uses it as the start of its chain. Nodes built around an existing
 * operand take their start from that operand.
 */
#include <libcorvel/parsing/Parser.h>

#include <libsource/Scanner.h>

using namespace dev;
using namespace dev::corvel;

ASTPointer<Expression> Parser::parseExpression(ASTPointer<Expression> const& _partiallyParsedExpression)
{
    RecursionGuard recursionGuard(*this);
    // Comma, assignments and "?" have precedences 1 to 3 and never act as binary operators.
    ASTPointer<Expression> expression = parseBinaryExpression(4, _partiallyParsedExpression);
    if (Token::isAssignmentOp(currentToken()))
    {
        Token::Value const assignmentOperator = currentToken();
        advance();
        // Recursing on the right side makes assignment group to the right: `a = b = c` is `a = (b
        // = c)`. Whether the left side can be assigned to is not checked here.
        ASTPointer<Expression> rightHandSide = parseExpression();
        ASTNodeFactory nodeFactory(*this, expression);
        nodeFactory.setEndPositionFromNode(rightHandSide);
        return nodeFactory.createNode<Assignment>(expression, assignmentOperator, rightHandSide);
    }
    if (currentToken() == Token::Conditional)
    {
        advance();
        ASTPointer<Expression> trueExpression = parseExpression();
        expectToken(Token::Colon);
        // The last branch is a full expression, so `c ? a : b = 1` takes `b = 1` as the false
        // case, and chained conditionals nest to the right.
        ASTPointer<Expression> falseExpression = parseExpression();
        ASTNodeFactory nodeFactory(*this, expression);
        nodeFactory.setEndPositionFromNode(falseExpression);
        return nodeFactory.createNode<Conditional>(expression, trueExpression, falseExpression);
    }
    return expression;
}

ASTPointer<Expression> Parser::parseBinaryExpression(int _minPrecedence, ASTPointer<Expression> const& _partiallyParsedExpression)
{
    RecursionGuard recursionGuard(*this);
    ASTPointer<Expression> expression = parseUnaryExpression(_partiallyParsedExpression);
    // One factory serves the whole chain: the start stays at the leftmost operand while the end
    // moves to each new right one.
    ASTNodeFactory nodeFactory(*this, expression);
    // In `a - b * c - d` the loop starts at the precedence of `-`. The recursive call for the
    // right side asks for one level more, so it takes `b * c` and stops at the second `-`, which
    // the inner loop picks up: `(a - b * c) - d`. Operators of equal rank thus group to the left.
    // Counting down is enough, because the recursion has already taken everything that binds
    // tighter.
    for (int precedence = Token::precedence(currentToken()); precedence >= _minPrecedence; --precedence)
        while (Token::precedence(currentToken()) == precedence)
        {
            Token::Value const op = currentToken();
            advance();
            ASTPointer<Expression> right = parseBinaryExpression(precedence + 1);
            nodeFactory.setEndPositionFromNode(right);
            expression = nodeFactory.createNode<BinaryOperation>(expression, op, right);
        }
    return expression;
}

ASTPointer<Expression> Parser::parseUnaryExpression(ASTPointer<Expression> const& _partiallyParsedExpression)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory =
        _partiallyParsedExpression ? ASTNodeFactory(*this, _partiallyParsedExpression) : ASTNodeFactory(*this);
    Token::Value const token = currentToken();
    // After a partly parsed expression a prefix operator is impossible: in `a[1] - b`, with `a[1]`
    // already consumed, the minus must be left for parseBinaryExpression.
    if (!_partiallyParsedExpression && (Token::isUnaryOp(token) || Token::isCountOp(token)))
    {
        advance();
        // The recursion lets prefix operators stack, as in `!!a`, and leaves a postfix to the
        // operand: `-a++` is `-(a++)`.
        ASTPointer<Expression> subExpression = parseUnaryExpression();
        nodeFactory.setEndPositionFromNode(subExpression);
        return nodeFactory.createNode<UnaryOperation>(token, subExpression, true);
    }
    ASTPointer<Expression> subExpression = parseLeftHandSideExpression(_partiallyParsedExpression);
    Token::Value const postfix = currentToken();
    // At most one postfix operator is taken; a second one stays current for the caller.
    if (!Token::isCountOp(postfix))
        return subExpression;
    nodeFactory.markEndPosition();
    advance();
    return nodeFactory.createNode<UnaryOperation>(postfix, subExpression, false);
}

ASTPointer<Expression> Parser::parseLeftHandSideExpression(ASTPointer<Expression> const& _partiallyParsedExpression)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory =
        _partiallyParsedExpression ? ASTNodeFactory(*this, _partiallyParsedExpression) : ASTNodeFactory(*this);

    ASTPointer<Expression> expression;
    if (_partiallyParsedExpression)
        expression = _partiallyParsedExpression;
    else if (currentToken() == Token::New)
    {
        expectToken(Token::New);
        // The brackets belong to the type: in `new uint[](7)` the type is `uint[]`, and the loop
        // below turns `(7)` into a call on the NewExpression.
        ASTPointer<TypeName> typeName(parseTypeName(false));
        // The type is null after `new var`, for which parseTypeName has already reported an error.
        if (typeName)
            nodeFactory.setEndPositionFromNode(typeName);
        else
            nodeFactory.markEndPosition();
        expression = nodeFactory.createNode<NewExpression>(typeName);
    }
    else
        expression = parsePrimaryExpression();

    // Wraps the expression once per suffix, innermost first: `a.b[1](2)` becomes a call on an
    // index access on a member access. The start of the range stays the same throughout.
    while (true)
    {
        switch (currentToken())
        {
        case Token::LBrack:
        {
            advance();
            ASTPointer<Expression> index;
            // Empty brackets are accepted and leave the index null, so that an array type such as
            // `uint[]` can stand in an expression.
            if (currentToken() != Token::RBrack)
                index = parseExpression();
            nodeFactory.markEndPosition();
            expectToken(Token::RBrack);
            expression = nodeFactory.createNode<IndexAccess>(expression, index);
            break;
        }
        case Token::Period:
        {
            advance();
            nodeFactory.markEndPosition();
            expression = nodeFactory.createNode<MemberAccess>(expression, expectIdentifierToken());
            break;
        }
        case Token::LParen:
        {
            advance();
            auto [arguments, names] = parseFunctionCallArguments();
            nodeFactory.markEndPosition();
            expectToken(Token::RParen);
            expression = nodeFactory.createNode<FunctionCall>(expression, arguments, names);
            break;
        }
        default:
            return expression;
        }
    }
}

ASTPointer<Expression> Parser::parsePrimaryExpression()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    Token::Value const token = currentToken();
    // Literals and identifiers cover their token; the text is taken after the end is marked.
    nodeFactory.markEndPosition();
    switch (token)
    {
    case Token::TrueLiteral:
    case Token::FalseLiteral:
        return nodeFactory.createNode<Literal>(token, getLiteralAndAdvance());
    case Token::Number:
        // The unit is a token of its own, so one token of look-ahead decides whether it joins the
        // number in a single literal.
        if (Token::isQuarnSubdenomination(peekNextToken()) || Token::isTimeSubdenomination(peekNextToken()))
        {
            ASTPointer<ASTString> literal = getLiteralAndAdvance();
            nodeFactory.markEndPosition();
            // The cast holds only as long as the SubDenomination enumerators have the values of
            // their tokens.
            auto const subDenomination = static_cast<Literal::SubDenomination>(currentToken());
            advance();
            return nodeFactory.createNode<Literal>(token, literal, subDenomination);
        }
        return nodeFactory.createNode<Literal>(token, getLiteralAndAdvance());
    case Token::StringLiteral:
        return nodeFactory.createNode<Literal>(token, getLiteralAndAdvance());
    case Token::Identifier:
        return nodeFactory.createNode<Identifier>(getLiteralAndAdvance());
    case Token::LParen:
    case Token::LBrack:
    {
        // A tuple, or an inline array whose elements cannot be left out.
        Token::Value const closingToken = token == Token::LParen ? Token::RParen : Token::RBrack;
        bool const isArray = token == Token::LBrack;
        advance();
        std::vector<ASTPointer<Expression>> components;
        // `()` gives no components, `(a)` gives one, and `(a,)` gives two with the second null,
        // because the gap after the last comma is counted before the loop ends. For `[1,,2]` the
        // gap is reported and the array goes on with two elements.
        if (currentToken() != closingToken)
            while (true)
            {
                if (currentToken() != Token::Comma && currentToken() != closingToken)
                    components.push_back(parseExpression());
                else if (isArray)
                    parserError("Expected expression (inline array elements cannot be omitted).");
                else
                    components.push_back(nullptr);
                if (currentToken() == closingToken)
                    break;
                expectToken(Token::Comma);
            }
        nodeFactory.markEndPosition();
        expectToken(closingToken);
        return nodeFactory.createNode<TupleExpression>(components, isArray);
    }
    default:
        if (Token::isElementaryTypeName(token))
        {
            // Lets a type word start an expression, as in `uint(x)`, where
            // parseLeftHandSideExpression then adds the call.
            auto expression = nodeFactory.createNode<ElementaryTypeNameExpression>(currentElementaryTypeName());
            advance();
            return expression;
        }
        // No value is returned after this, so the method relies on fatalParserError not coming
        // back.
        fatalParserError("Expected primary expression.");
    }
}

// Leaves the closing parenthesis current, because the callers still need its position for the end
// of their node.
std::vector<ASTPointer<Expression>> Parser::parseFunctionCallListArguments()
{
    RecursionGuard recursionGuard(*this);
    std::vector<ASTPointer<Expression>> arguments;
    if (currentToken() != Token::RParen)
    {
        arguments.push_back(parseExpression());
        while (currentToken() != Token::RParen)
        {
            // After a comma an argument must follow: `f(a, )` reaches parsePrimaryExpression with
            // the parenthesis and fails there.
            expectToken(Token::Comma);
            arguments.push_back(parseExpression());
        }
    }
    return arguments;
}

// Returns the arguments and their names as parallel lists: the name at index i belongs to the
// argument at index i. For positional arguments the names stay empty, so `f()` and `f({})` give
// the same result.
std::pair<std::vector<ASTPointer<Expression>>, std::vector<ASTPointer<ASTString>>> Parser::parseFunctionCallArguments()
{
    RecursionGuard recursionGuard(*this);
    std::pair<std::vector<ASTPointer<Expression>>, std::vector<ASTPointer<ASTString>>> result;
    if (currentToken() != Token::LBrace)
    {
        result.first = parseFunctionCallListArguments();
        return result;
    }
    // Named arguments: `{a: 1, b: 2}`.
    expectToken(Token::LBrace);
    bool first = true;
    while (currentToken() != Token::RBrace)
    {
        if (!first)
            expectToken(Token::Comma);
        result.second.push_back(expectIdentifierToken());
        expectToken(Token::Colon);
        result.first.push_back(parseExpression());
        // Consuming the comma here lets the loop end at the brace. Otherwise the next round would
        // fail on the missing name.
        if (currentToken() == Token::Comma && peekNextToken() == Token::RBrace)
        {
            parserError("Unexpected trailing comma.");
            advance();
        }
        first = false;
    }
    expectToken(Token::RBrace);
    return result;
}
