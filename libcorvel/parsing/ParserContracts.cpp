#include <libcorvel/parsing/Parser.h>

#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

using namespace dev;
using namespace dev::corvel;

// An end of -1 means "not set yet": createNode then uses the end of the token that is current at
// that moment.
Parser::ASTNodeFactory::ASTNodeFactory(Parser& _parser)
    : m_parser(_parser)
    , m_location(_parser.position(), -1, _parser.sourceName())
{
}

// The child's end is copied too, so createNode will not set one; a production that reads past the
// child has to move the end itself.
Parser::ASTNodeFactory::ASTNodeFactory(Parser& _parser, ASTPointer<ASTNode> const& _childNode)
    : m_parser(_parser)
    , m_location(_childNode->location())
{
}

void Parser::ASTNodeFactory::markEndPosition()
{
    m_location.end = m_parser.endPosition();
}

ASTPointer<SourceUnit> Parser::parse(std::shared_ptr<Scanner> const& _scanner)
{
    try
    {
        m_recursionDepth = 0;
        m_scanner = _scanner;
        // registerHeight picks the first node identifier only while this list is empty, so a
        // further parse has to start with it cleared or its indices would count from the old tree.
        m_heights.clear();
        m_firstNodeID = 0;
        ASTNodeFactory nodeFactory(*this);
        std::vector<ASTPointer<ASTNode>> nodes;
        while (currentToken() != Token::EOS)
        {
            switch (currentToken())
            {
            case Token::Pragma:
                nodes.push_back(parsePragmaDirective());
                break;
            case Token::Import:
                nodes.push_back(parseImportDirective());
                break;
            case Token::Interface:
            case Token::Contract:
            case Token::Library:
                nodes.push_back(parseContractDefinition(currentToken()));
                break;
            default:
                fatalParserError("Expected pragma, import directive or contract/interface/library definition.");
            }
        }
        internalAssert(m_recursionDepth == 0, "");
        // No end was marked, so the unit's range runs up to the end-of-stream token.
        return nodeFactory.createNode<SourceUnit>(nodes);
    }
    catch (FatalError const&)
    {
        if (m_errorReporter.errors().empty())
            throw;
        return nullptr;
    }
}

void Parser::registerHeight(ASTNode const& _node, uint32_t _height)
{
    if (m_heights.empty())
        m_firstNodeID = _node.id();
    // With a first identifier of 40, node 43 goes to index 3 and the list grows to 4 entries;
    // identifiers skipped in between read as height 0.
    size_t const index = _node.id() - m_firstNodeID;
    if (m_heights.size() <= index)
        m_heights.resize(index + 1, 0);
    m_heights[index] = _height;
    // A node without children has height 1 and a parent is one above its tallest child, so each
    // further link of a chain like a+a+a adds one until the limit stops the parse.
    if (_height >= c_maxRecursionDepth)
        fatalParserError("Maximum recursion depth reached during parsing.");
}

uint32_t Parser::heightOf(ASTNode const* _node) const
{
    // An identifier below the first would wrap around in the subtraction, so it is sorted out
    // before the index is computed.
    if (m_heights.empty() || _node->id() < m_firstNodeID)
        return 0;
    size_t const index = _node->id() - m_firstNodeID;
    return index < m_heights.size() ? m_heights[index] : 0;
}

ASTPointer<PragmaDirective> Parser::parsePragmaDirective()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::Pragma);
    std::vector<Token::Value> tokens;
    std::vector<ASTString> literals;
    do
    {
        Token::Value token = currentToken();
        // This error is not fatal: the token is left out of both lists, which therefore stay the
        // same length, and the loop goes on to report further ones.
        if (token == Token::Illegal)
            parserError("Token incompatible with Corvel parser as part of pragma directive.");
        else
        {
            std::string literal = currentLiteral();
            // A token without literal text, such as an operator, is stored by its fixed spelling.
            if (literal.empty() && Token::toString(token))
                literal = Token::toString(token);
            literals.push_back(literal);
            tokens.push_back(token);
        }
        advance();
    } while (currentToken() != Token::Semicolon && currentToken() != Token::EOS);
    // The semicolon is still current here, so the node ends with it. Marked after expectToken, the
    // range would take in the first token of the next construct.
    nodeFactory.markEndPosition();
    expectToken(Token::Semicolon);
    return nodeFactory.createNode<PragmaDirective>(tokens, literals);
}

ASTPointer<ImportDirective> Parser::parseImportDirective()
{
    // import "abc" [as x];
    // import * as x from "abc";
    // import {a as b, c} from "abc";
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    expectToken(Token::Import);
    ASTPointer<ASTString> path;
    // Without an alias for the unit this stays an empty string, never null, whereas a symbol
    // without an alias gets a null one: {a as b, c} gives (a, b) and (c, null).
    ASTPointer<ASTString> unitAlias = std::make_shared<ASTString>();
    ImportDirective::SymbolAliasList symbolAliases;

    if (currentToken() == Token::StringLiteral)
    {
        path = getLiteralAndAdvance();
        if (currentToken() == Token::As)
        {
            advance();
            unitAlias = expectIdentifierToken();
        }
    }
    else
    {
        if (currentToken() == Token::LBrace)
        {
            advance();
            while (true)
            {
                // A symbol is parsed before the closing brace is looked for, so the list takes at
                // least one and another after each comma.
                ASTPointer<Identifier> symbol = parseIdentifier();
                ASTPointer<ASTString> alias;
                if (currentToken() == Token::As)
                {
                    expectToken(Token::As);
                    alias = expectIdentifierToken();
                }
                symbolAliases.emplace_back(symbol, alias);
                if (currentToken() != Token::Comma)
                    break;
                advance();
            }
            expectToken(Token::RBrace);
        }
        else if (currentToken() == Token::Mul)
        {
            advance();
            expectToken(Token::As);
            unitAlias = expectIdentifierToken();
        }
        else
            fatalParserError("Expected string literal (path), \"*\" or alias list.");
        // "from" is an identifier, not a keyword.
        if (currentToken() != Token::Identifier || currentLiteral() != "from")
            fatalParserError("Expected \"from\".");
        advance();
        if (currentToken() != Token::StringLiteral)
            fatalParserError("Expected import path.");
        path = getLiteralAndAdvance();
    }
    nodeFactory.markEndPosition();
    expectToken(Token::Semicolon);
    return nodeFactory.createNode<ImportDirective>(path, unitAlias, std::move(symbolAliases));
}

ContractDefinition::ContractKind Parser::tokenToContractKind(Token::Value _token)
{
    switch (_token)
    {
    case Token::Interface:
        return ContractDefinition::ContractKind::Interface;
    case Token::Contract:
        return ContractDefinition::ContractKind::Contract;
    case Token::Library:
        return ContractDefinition::ContractKind::Library;
    default:
        // Throws, so no path leaves the switch without a value.
        fatalParserError("Unsupported contract type.");
    }
}

ASTPointer<ContractDefinition> Parser::parseContractDefinition(Token::Value _expectedKind)
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    // Has to be read before the keyword is consumed, because the comment belongs to the current
    // token.
    ASTPointer<ASTString> docString = currentDocumentation();
    expectToken(_expectedKind);
    ASTPointer<ASTString> name = expectIdentifierToken();
    std::vector<ASTPointer<InheritanceSpecifier>> baseContracts;
    if (currentToken() == Token::Is)
        do
        {
            // Skips "is" on the first pass and the comma on later ones, so "is A, B" gives the
            // bases A and B in written order.
            advance();
            baseContracts.push_back(parseInheritanceSpecifier());
        } while (currentToken() == Token::Comma);
    std::vector<ASTPointer<ASTNode>> subNodes;
    expectToken(Token::LBrace);
    // The end of the stream matches no member below and ends in the fatal error, so an unclosed
    // contract cannot keep this loop running.
    while (currentToken() != Token::RBrace)
    {
        Token::Value const token = currentToken();
        // "constructor" arrives as a plain identifier, so this test must stay ahead of the
        // identifier branch, which would read it as the type of a state variable.
        if (token == Token::Function || (token == Token::Identifier && currentLiteral() == "constructor"))
            // A function named like its contract is an old-style constructor.
            subNodes.push_back(parseFunctionDefinitionOrFunctionTypeStateVariable(name.get()));
        else if (token == Token::Struct)
            subNodes.push_back(parseStructDefinition());
        else if (token == Token::Enum)
            subNodes.push_back(parseEnumDefinition());
        else if (token == Token::Identifier || token == Token::Mapping || Token::isElementaryTypeName(token))
        {
            // The options left at false rule out "var", "indexed", a data location and a missing
            // name. The semicolon is consumed here, after the declaration.
            VarDeclParserOptions options;
            options.isStateVariable = true;
            options.allowInitialValue = true;
            subNodes.push_back(parseVariableDeclaration(options));
            expectToken(Token::Semicolon);
        }
        else if (token == Token::Modifier)
            subNodes.push_back(parseModifierDefinition());
        else if (token == Token::Event)
            subNodes.push_back(parseEventDefinition());
        else if (token == Token::Using)
            subNodes.push_back(parseUsingDirective());
        else
            fatalParserError("Function, variable, struct or modifier declaration expected.");
    }
    nodeFactory.markEndPosition();
    expectToken(Token::RBrace);
    return nodeFactory.createNode<ContractDefinition>(name, docString, baseContracts, subNodes,
                                                      tokenToContractKind(_expectedKind));
}

ASTPointer<InheritanceSpecifier> Parser::parseInheritanceSpecifier()
{
    RecursionGuard recursionGuard(*this);
    ASTNodeFactory nodeFactory(*this);
    ASTPointer<UserDefinedTypeName> name(parseUserDefinedTypeName());
    // The factory is passed along so that the node's end is set there, at the closing parenthesis
    // or with the name; no end is marked here.
    auto arguments = parseOptionalCallArguments(nodeFactory, name);
    return nodeFactory.createNode<InheritanceSpecifier>(name, std::move(arguments));
}

ASTPointer<ASTString> Parser::expectIdentifierToken()
{
    // Checks the token without consuming it, since its literal still has to be read before the
    // scanner advances.
    expectToken(Token::Identifier, false);
    return getLiteralAndAdvance();
}

ASTPointer<ASTString> Parser::getLiteralAndAdvance()
{
    auto identifier = std::make_shared<ASTString>(currentLiteral());
    advance();
    return identifier;
}

ASTPointer<ParameterList> Parser::createEmptyParameterList()
{
    ASTNodeFactory nodeFactory(*this);
    // Sets the end to the start, giving a zero-length range at the current token; otherwise
    // createNode would stretch it over a token that is not part of the list.
    nodeFactory.setLocationEmpty();
    return nodeFactory.createNode<ParameterList>(std::vector<ASTPointer<VariableDeclaration>>());
}

ASTPointer<ASTString> Parser::currentDocumentation() const
{
    // The text is copied, so the result stays valid once the scanner moves on; an empty comment
    // counts as none.
    std::string const& comment = m_scanner->currentCommentLiteral();
    return comment.empty() ? nullptr : std::make_shared<ASTString>(comment);
}

ElementaryTypeNameToken Parser::currentElementaryTypeName() const
{
    // Both the token and its info describe the current token, so this must be called before
    // advancing past the type name.
    auto const& [m, n] = m_scanner->currentTokenInfo();
    return ElementaryTypeNameToken(currentToken(), m, n);
}
