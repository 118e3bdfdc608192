#pragma once

#include <libcorvel/ast/ASTEnums.h>
#include <libcorvel/ast/ASTForward.h>
#include <libcorvel/ast/DocTag.h>
#include <libcorvel/ast/ExperimentalFeatures.h>

#include <libplix/inlineasm/AsmDataForward.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dev::corvel
{

namespace assembly
{
struct AsmAnalysisInfo;
}

/// What the analysis learnt about a node. Records are created on first use, start at their defaults and are
/// written by the passes in pass order.
struct ASTAnnotation
{
    virtual ~ASTAnnotation() = default;
};

struct DocumentedAnnotation
{
    virtual ~DocumentedAnnotation() = default;
    /// By tag name, and within one name in the order the tags were parsed.
    std::multimap<std::string, DocTag> documentationTags;
};

struct SourceUnitAnnotation : ASTAnnotation
{
    /// The name under which the unit was added to the compiler.
    std::string path;
    std::map<ASTString, std::vector<Declaration const*>> exportedSymbols;
    std::set<ExperimentalFeature> enabledFeatures;
};

struct ImportAnnotation : ASTAnnotation
{
    std::string absolutePath;
    SourceUnit const* sourceUnit = nullptr;
};

struct TypeDeclarationAnnotation : ASTAnnotation
{
    /// Dotted, as in "C.S".
    std::string canonicalName;
};

struct ContractDefinitionAnnotation : TypeDeclarationAnnotation, DocumentedAnnotation
{
    /// Functions still without implementation after inheritance.
    std::vector<FunctionDefinition const*> abstractFunctions;
    /// The contract itself, then its bases from the most derived.
    std::vector<ContractDefinition const*> linearizedBaseContracts;
    /// Contracts whose code this contract needs.
    std::set<ContractDefinition const*, ASTCompareByID> contractDependencies;
    /// A base constructor to the inheritance specifier or modifier invocation that supplies its arguments.
    std::map<FunctionDefinition const*, ASTNode const*, ASTCompareByID> baseConstructorCalls;
};

struct FunctionDefinitionAnnotation : ASTAnnotation, DocumentedAnnotation
{
    /// The base function this function overrides.
    FunctionDefinition const* superFunction = nullptr;
};

struct ModifierDefinitionAnnotation : ASTAnnotation, DocumentedAnnotation
{
};

struct EventDefinitionAnnotation : ASTAnnotation, DocumentedAnnotation
{
};

struct TypeNameAnnotation : ASTAnnotation
{
    /// The type the type name denotes.
    TypePointer type;
};

struct UserDefinedTypeNameAnnotation : TypeNameAnnotation
{
    Declaration const* referencedDeclaration = nullptr;
    /// The contract in which the name was resolved.
    ContractDefinition const* contractScope = nullptr;
};

struct VariableDeclarationAnnotation : ASTAnnotation
{
    TypePointer type;
};

struct StatementAnnotation : ASTAnnotation, DocumentedAnnotation
{
};

/// Orders the identifiers of one assembly block by their place in the source.
struct AsmIdentifierByPosition
{
    bool operator()(assembly::Identifier const* _a, assembly::Identifier const* _b) const;
};

struct InlineAssemblyAnnotation : StatementAnnotation
{
    /// One per assembly identifier that names a declaration outside the block.
    struct ExternalIdentifierInfo
    {
        Declaration const* declaration = nullptr;
        /// The identifier asks for the storage slot of a storage variable ("_slot").
        bool isSlot = false;
        /// The identifier asks for the byte offset within that slot ("_offset").
        bool isOffset = false;
        /// The number of stack slots of the value, set by the analysis of the block.
        uint64_t valueSize = std::numeric_limits<uint64_t>::max();
    };

    std::map<assembly::Identifier const*, ExternalIdentifierInfo, AsmIdentifierByPosition> externalReferences;
    /// Null until the block has been analysed.
    std::shared_ptr<assembly::AsmAnalysisInfo> assemblyAnalysis;
};

struct ReturnAnnotation : StatementAnnotation
{
    /// The return parameters of the enclosing function; null inside a modifier.
    ParameterList const* functionReturnParameters = nullptr;
};

struct VariableDeclarationStatementAnnotation : StatementAnnotation
{
    /// Per component of the initial value, the variable that receives it, or null.
    std::vector<VariableDeclaration const*> assignments;
};

struct ExpressionAnnotation : ASTAnnotation
{
    TypePointer type;
    bool isConstant = false;
    bool isPure = false;
    bool isLValue = false;
    bool lValueRequested = false;
    /// The argument types when the expression is called, for overload resolution.
    std::shared_ptr<TypePointers> argumentTypes;
};

struct MemberAccessAnnotation : ExpressionAnnotation
{
    /// Null for built-in members.
    Declaration const* referencedDeclaration = nullptr;
};

struct BinaryOperationAnnotation : ExpressionAnnotation
{
    /// The type both operands are converted to.
    TypePointer commonType;
};

struct FunctionCallAnnotation : ExpressionAnnotation
{
    FunctionCallKind kind = FunctionCallKind::Unset;
};

struct IdentifierAnnotation : ExpressionAnnotation
{
    /// Null when the name is overloaded and not yet resolved.
    Declaration const* referencedDeclaration = nullptr;
    /// The candidates of an overloaded name.
    std::vector<Declaration const*> overloadedDeclarations;
};

} // namespace dev::corvel
