#pragma once

#include <libcorvel/ast/ASTVisitor.h>
#include <libcorvel/ast/types/TypesForward.h>

#include <libplix/inlineasm/IdentifierContext.h>

#include <liborvixasm/OrvixVersion.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dev::corvel
{

class ErrorReporter;

namespace assembly
{
struct Identifier;
}

/// Gives every expression of a contract its type and enforces the typing and declaration rules of the language.
/// Runs once every contract of the program is resolved; one object checks all contracts of a compilation.
/// Fatal diagnostics leave through `FatalError`, which the driver catches.
class TypeChecker : private ASTConstVisitor
{
public:
    TypeChecker(OrvixVersion _orvixVersion, ErrorReporter& _errorReporter);

    /// Checks one contract; false when the reporter holds any error, also one of an earlier pass or contract.
    bool checkTypeRequirements(ASTNode const& _contract);

    /// The recursion and nesting tests of the structs of every contract of the program; they must run before any
    /// contract is type-checked, because the sizes of a struct of a later contract are asked while an earlier one is
    /// checked, and every walk over the members of nested structs relies on the nesting limit.
    void checkStructNesting(std::vector<SourceUnit const*> const& _sourceUnits);

    /// The annotated type; an internal error when it is not present.
    TypePointer const& type(Expression const& _expression) const;
    TypePointer const& type(VariableDeclaration const& _variable) const;

private:
    // Contracts and inheritance.
    bool visit(ContractDefinition const& _contract) override;
    void endVisit(InheritanceSpecifier const& _inheritance) override;
    void endVisit(UsingForDirective const& _usingFor) override;
    void checkContractDuplicateFunctions(ContractDefinition const& _contract);
    void checkContractDuplicateEvents(ContractDefinition const& _contract);
    template<class T>
    void findDuplicateDefinitions(std::map<std::string, std::vector<T>> const& _definitions, std::string const& _message);
    void checkContractIllegalOverrides(ContractDefinition const& _contract);
    void overrideError(FunctionDefinition const& _function, FunctionDefinition const& _super, std::string const& _message);
    void checkContractAbstractFunctions(ContractDefinition const& _contract);
    void checkContractBaseConstructorArguments(ContractDefinition const& _contract);
    void annotateBaseConstructorArguments(ContractDefinition const& _currentContract, FunctionDefinition const* _baseConstructor,
                                          ASTNode const* _argumentNode);
    void checkContractExternalTypeClashes(ContractDefinition const& _contract);
    /// A contract without the new coder cannot dispatch to inherited functions that need it.
    void checkInheritedEncoderRequirements(ContractDefinition const& _contract);
    void checkLibraryRequirements(ContractDefinition const& _contract);
    void checkDoubleStorageAssignment(Assignment const& _assignment);
    /// The unimplemented functions and the base constructors still waiting for arguments, as the contract's own
    /// check records them; also for contracts not checked yet.
    static std::vector<FunctionDefinition const*> abstractFunctionsOf(ContractDefinition const& _contract);
    /// The version-1 ABI coder can encode values of the type.
    static bool typeSupportedByOldABIEncoder(Type const& _type);
    /// Some fixed-size array inside a memory or call-data value of the type is too large for the encoding.
    static bool tooLargeForEncoding(Type const& _type);
    /// The unit of the declaration enables the new ABI coder.
    static bool newEncoderEnabled(Scopable const& _node);

    // Declarations.
    bool visit(StructDefinition const& _struct) override;
    bool visit(EnumDefinition const& _enum) override;
    bool visit(FunctionDefinition const& _function) override;
    bool visit(VariableDeclaration const& _variable) override;
    bool visit(EventDefinition const& _eventDef) override;
    void endVisit(FunctionTypeName const& _funType) override;
    bool visit(InlineAssembly const& _inlineAssembly) override;
    void visitManually(ModifierInvocation const& _modifier, std::vector<ContractDefinition const*> const& _bases);
    /// The external function types named inside `_typeName` whose parameters cannot be passed externally.
    void checkExternalFunctionTypeNames(TypeName const& _typeName);
    /// False, with the error reported, when a parameter of an external function type name cannot be passed externally.
    bool checkExternalFunctionTypeParameters(FunctionTypeName const& _funType);
    /// The stack slots of a name from outside an assembly block; all ones when it cannot be used there.
    uint64_t identifierResolver(InlineAssemblyAnnotation& _annotation, assembly::Identifier const& _identifier,
                                plix::IdentifierContext _context);

    // Storage layout.
    /// The variable's type, and the types it keeps in storage as array elements and mapping values, fit below 2^256
    /// slots; only for what the code generator lays out in storage.
    void checkVariableStorageLayout(VariableDeclaration const& _variable);
    /// The state variables of the contract and its bases, one after the other, fit below 2^256 slots.
    void checkContractStorageLayout(ContractDefinition const& _contract);

    // Statements.
    bool visit(IfStatement const& _ifStatement) override;
    bool visit(WhileStatement const& _whileStatement) override;
    bool visit(ForStatement const& _forStatement) override;
    void endVisit(Return const& _return) override;
    bool visit(EmitStatement const&) override;
    void endVisit(EmitStatement const& _emit) override;
    bool visit(VariableDeclarationStatement const& _statement) override;
    void endVisit(ExpressionStatement const& _statement) override;

    // Expressions.
    bool visit(Conditional const& _conditional) override;
    bool visit(Assignment const& _assignment) override;
    bool visit(TupleExpression const& _tuple) override;
    bool visit(UnaryOperation const& _operation) override;
    void endVisit(BinaryOperation const& _operation) override;
    bool visit(FunctionCall const& _functionCall) override;
    void endVisit(NewExpression const& _newExpression) override;
    bool visit(MemberAccess const& _memberAccess) override;
    bool visit(IndexAccess const& _access) override;
    bool visit(Identifier const& _identifier) override;
    void endVisit(ElementaryTypeNameExpression const& _expr) override;
    void endVisit(Literal const& _literal) override;
    /// The checks of the arguments of a call of the function type `_function`.
    void checkCallArguments(FunctionCall const& _functionCall, FunctionType const& _function, bool _isStructConstructor,
                            std::set<std::string> const& _missingMembers);
    /// The arguments of calls that leave the contract must suit the coder of the calling contract.
    void checkEncodedCallArguments(FunctionCall const& _functionCall, FunctionType const& _function);
    /// The values an external call returns must suit the decoder of the calling contract.
    void checkDecodedReturnValues(FunctionCall const& _functionCall, FunctionType const& _function,
                                  TypePointers const& _returnTypes);

    bool contractDependenciesAreCyclic(ContractDefinition const& _contract,
                                       std::set<ContractDefinition const*> const& _seenContracts) const;
    /// Adds `_created` to the current contract's dependencies and tells whether a cycle of dependencies is now
    /// reachable from the current contract.
    bool addCreatedContract(ContractDefinition const& _created);

    // Shared operations.
    void expectType(Expression const& _expression, Type const& _expectedType);
    void requireLValue(Expression const& _expression);
    Declaration const& dereference(Identifier const& _identifier) const;
    Declaration const& dereference(UserDefinedTypeName const& _typeName) const;
    /// The current contract's unit enables the "v0.5.0" pragma.
    bool v050() const;

    /// Reported wherever the version-1 coder would have to encode a value it cannot.
    static constexpr char const* c_newEncoderOnly = "This type is only supported in the new experimental ABI encoder. Use "
                                                    "\"pragma experimental ABIEncoderV2;\" to enable the feature.";

    ContractDefinition const* m_currentContract = nullptr;
    /// Contracts that reach a cycle of dependencies. The graph only grows while contracts are checked, so a
    /// contract stays in this set.
    std::set<ContractDefinition const*> m_contractsReachingCycle;
    /// A contract that reached no cycle when its dependencies were last tested, while no dependency has been added
    /// since; null when there is none. Only `addCreatedContract` adds dependencies, and it keeps this true.
    ContractDefinition const* m_acyclicContract = nullptr;
    /// What `abstractFunctionsOf` gave for each contract created so far: it depends only on the contract's
    /// declarations and bases.
    std::map<ContractDefinition const*, std::vector<FunctionDefinition const*>> m_abstractFunctionsOfCreated;
    OrvixVersion m_orvixVersion;
    bool m_insideEmitStatement = false;
    ErrorReporter& m_errorReporter;
    /// Variables whose own type was refused a storage layout; a contract's layout names no variable twice.
    std::set<VariableDeclaration const*> m_variablesTooLargeForStorage;

    struct OverloadIndex;
    /// The index of the overloads of a name, made when a call first resolves against them, so that a call tries
    /// only those that may take its arguments.
    OverloadIndex const& overloadIndex(std::vector<Declaration const*> const& _overloads);
    std::map<std::vector<Declaration const*>, std::shared_ptr<OverloadIndex const>> m_overloadIndices;
};

} // namespace dev::corvel
