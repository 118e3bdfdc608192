#pragma once

#include <libcorvel/ast/AST.h>

#include <libsource/ParserBase.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace dev::corvel
{

class Scanner;

/// The recursive-descent parser of Corvel sources. Each production starts on the first token of its construct
/// and returns on the first token after it.
class Parser : public ParserBase
{
public:
    explicit Parser(ErrorReporter& _errorReporter)
        : ParserBase(_errorReporter)
    {
    }

    /// The tree of the whole token stream, or null when a fatal parser error was reported.
    ASTPointer<SourceUnit> parse(std::shared_ptr<Scanner> const& _scanner);

private:
    class ASTNodeFactory;

    /// What the context of a variable declaration allows.
    struct VarDeclParserOptions
    {
        bool allowVar = false;
        bool isStateVariable = false;
        bool allowIndexed = false;
        bool allowEmptyName = false;
        bool allowInitialValue = false;
        bool allowLocationSpecifier = false;
    };

    /// The header shared by function definitions and function type names.
    struct FunctionHeaderParserResult
    {
        bool isConstructor = false;
        ASTPointer<ASTString> name;
        ASTPointer<ParameterList> parameters;
        ASTPointer<ParameterList> returnParameters;
        Declaration::Visibility visibility = Declaration::Visibility::Default;
        StateMutability stateMutability = StateMutability::NonPayable;
        std::vector<ASTPointer<ModifierInvocation>> modifiers;
    };

    /// How a simple statement is classified from its first tokens.
    enum class LookAheadInfo
    {
        /// Undecided: a path of names and index accesses has to be parsed first.
        IndexAccessStructure,
        VariableDeclarationStatement,
        ExpressionStatement
    };

    /// The prefix that a declaration and an expression statement share, as in `a.b[3]`.
    struct IndexAccessedPath
    {
        std::vector<ASTPointer<PrimaryExpression>> path;
        std::vector<std::pair<ASTPointer<Expression>, SourceLocation>> indices;
        bool empty() const;
    };

    // Source units and contracts.
    ASTPointer<PragmaDirective> parsePragmaDirective();
    ASTPointer<ImportDirective> parseImportDirective();
    ASTPointer<ContractDefinition> parseContractDefinition(Token::Value _expectedKind);
    ASTPointer<InheritanceSpecifier> parseInheritanceSpecifier();
    ContractDefinition::ContractKind tokenToContractKind(Token::Value _token);

    // Declarations, type names and parameter lists.
    Declaration::Visibility parseVisibilitySpecifier(Token::Value _token);
    StateMutability parseStateMutability(Token::Value _token);
    FunctionHeaderParserResult parseFunctionHeader(bool _forceEmptyName, bool _allowModifiers, ASTString const* _contractName);
    ASTPointer<ASTNode> parseFunctionDefinitionOrFunctionTypeStateVariable(ASTString const* _contractName);
    ASTPointer<StructDefinition> parseStructDefinition();
    ASTPointer<EnumValue> parseEnumValue();
    ASTPointer<EnumDefinition> parseEnumDefinition();
    ASTPointer<VariableDeclaration> parseVariableDeclaration(VarDeclParserOptions const& _options,
                                                             ASTPointer<TypeName> const& _lookAheadArrayType = {});
    ASTPointer<ModifierDefinition> parseModifierDefinition();
    ASTPointer<EventDefinition> parseEventDefinition();
    ASTPointer<UsingForDirective> parseUsingDirective();
    ASTPointer<ModifierInvocation> parseModifierInvocation();
    ASTPointer<Identifier> parseIdentifier();
    ASTPointer<UserDefinedTypeName> parseUserDefinedTypeName();
    ASTPointer<TypeName> parseTypeNameSuffix(ASTPointer<TypeName> _type, ASTNodeFactory& _nodeFactory);
    ASTPointer<TypeName> parseTypeName(bool _allowVar);
    ASTPointer<FunctionTypeName> parseFunctionType();
    ASTPointer<Mapping> parseMapping();
    ASTPointer<ParameterList> parseParameterList(VarDeclParserOptions const& _options, bool _allowEmpty = true);

    // Statements.
    ASTPointer<Block> parseBlock(ASTPointer<ASTString> const& _docString);
    ASTPointer<Statement> parseStatement();
    ASTPointer<InlineAssembly> parseInlineAssembly(ASTPointer<ASTString> const& _docString);
    ASTPointer<IfStatement> parseIfStatement(ASTPointer<ASTString> const& _docString);
    ASTPointer<WhileStatement> parseWhileStatement(ASTPointer<ASTString> const& _docString);
    ASTPointer<WhileStatement> parseDoWhileStatement(ASTPointer<ASTString> const& _docString);
    ASTPointer<ForStatement> parseForStatement(ASTPointer<ASTString> const& _docString);
    ASTPointer<EmitStatement> parseEmitStatement(ASTPointer<ASTString> const& _docString);
    ASTPointer<Statement> parseSimpleStatement(ASTPointer<ASTString> const& _docString);
    ASTPointer<VariableDeclarationStatement>
    parseVariableDeclarationStatement(ASTPointer<ASTString> const& _docString,
                                      ASTPointer<TypeName> const& _lookAheadArrayType = {});
    ASTPointer<ExpressionStatement> parseExpressionStatement(ASTPointer<ASTString> const& _docString,
                                                             ASTPointer<Expression> const& _partialParserResult = {});
    LookAheadInfo peekStatementType() const;
    std::pair<LookAheadInfo, IndexAccessedPath> tryParseIndexAccessedPath();
    IndexAccessedPath parseIndexAccessedPath();
    ASTPointer<TypeName> typeNameFromIndexAccessStructure(IndexAccessedPath const& _pathAndIndices);
    ASTPointer<Expression> expressionFromIndexAccessStructure(IndexAccessedPath const& _pathAndIndices);

    // Expressions; each may continue from an operand the caller has already parsed.
    ASTPointer<Expression> parseExpression(ASTPointer<Expression> const& _partiallyParsedExpression = {});
    ASTPointer<Expression> parseBinaryExpression(int _minPrecedence = 4,
                                                 ASTPointer<Expression> const& _partiallyParsedExpression = {});
    ASTPointer<Expression> parseUnaryExpression(ASTPointer<Expression> const& _partiallyParsedExpression = {});
    ASTPointer<Expression> parseLeftHandSideExpression(ASTPointer<Expression> const& _partiallyParsedExpression = {});
    ASTPointer<Expression> parsePrimaryExpression();
    std::vector<ASTPointer<Expression>> parseFunctionCallListArguments();
    /// The parenthesised arguments after the name of a base or a modifier, or null when none follow;
    /// the node ends at the closing parenthesis or with `_name`.
    std::unique_ptr<std::vector<ASTPointer<Expression>>> parseOptionalCallArguments(ASTNodeFactory& _nodeFactory,
                                                                                    ASTPointer<ASTNode> const& _name);
    std::pair<std::vector<ASTPointer<Expression>>, std::vector<ASTPointer<ASTString>>> parseFunctionCallArguments();

    // Helpers.
    ASTPointer<ASTString> expectIdentifierToken();
    ASTPointer<ASTString> getLiteralAndAdvance();
    ASTPointer<ParameterList> createEmptyParameterList();
    /// The documentation comment before the current token, null when there is none.
    ASTPointer<ASTString> currentDocumentation() const;
    ElementaryTypeNameToken currentElementaryTypeName() const;

    /// Records the height of a new node and refuses a tree taller than the recursion limit. Loops build chains
    /// (`a+a+...`, `a.b.b...`, `uint[][]...`) that the recursion guards never see, and every later pass walks
    /// the tree by recursion.
    void registerHeight(ASTNode const& _node, uint32_t _height);
    /// The height of a node made by this parse; 0 for anything that is not a node.
    uint32_t heightOf(ASTNode const* _node) const;

    template<class T>
    uint32_t heightOfArgument(ASTPointer<T> const& _argument) const
    {
        if constexpr (std::is_base_of_v<ASTNode, T>)
            return _argument ? heightOf(_argument.get()) : 0;
        else
            return 0;
    }
    template<class T>
    uint32_t heightOfArgument(std::vector<T> const& _arguments) const
    {
        uint32_t height = 0;
        for (auto const& argument : _arguments)
            height = std::max(height, heightOfArgument(argument));
        return height;
    }
    template<class T>
    uint32_t heightOfArgument(std::unique_ptr<T> const& _argument) const
    {
        return _argument ? heightOfArgument(*_argument) : 0;
    }
    template<class A, class B>
    uint32_t heightOfArgument(std::pair<A, B> const& _argument) const
    {
        return std::max(heightOfArgument(_argument.first), heightOfArgument(_argument.second));
    }
    template<class T>
    uint32_t heightOfArgument(T const&) const
    {
        return 0;
    }

    /// True while the body of a modifier is parsed, where `_` is the placeholder statement.
    bool m_insideModifier = false;
    /// Heights of the nodes of this parse, indexed by node identifier from the first node made.
    std::vector<uint32_t> m_heights;
    uint64_t m_firstNodeID = 0;
};

/// Stamps the source range on the nodes of one production: it starts at the token current when the factory is
/// made (or at a given node) and ends where the production says, else at the token current when a node is made.
class Parser::ASTNodeFactory
{
public:
    explicit ASTNodeFactory(Parser& _parser);
    ASTNodeFactory(Parser& _parser, ASTPointer<ASTNode> const& _childNode);

    void markEndPosition();
    void setLocation(SourceLocation const& _location) { m_location = _location; }
    void setLocationEmpty() { m_location.end = m_location.start; }
    void setEndPositionFromNode(ASTPointer<ASTNode> const& _node) { m_location.end = _node->location().end; }
    void setEndPosition(int32_t _end) { m_location.end = _end; }

    template<class NodeType, typename... Args>
    ASTPointer<NodeType> createNode(Args&&... _args)
    {
        internalAssert(m_location.sourceName, "");
        if (m_location.end < 0)
            markEndPosition();
        uint32_t height = 0;
        ((height = std::max(height, m_parser.heightOfArgument(_args))), ...);
        auto node = std::make_shared<NodeType>(m_location, std::forward<Args>(_args)...);
        m_parser.registerHeight(*node, height + 1);
        return node;
    }

private:
    Parser& m_parser;
    SourceLocation m_location;
};

} // namespace dev::corvel
