#pragma once

#include <libcorvel/analysis/DeclarationContainer.h>
#include <libcorvel/analysis/DeclarationRegistrationHelper.h>

#include <libcorvel/ast/ASTForward.h>
#include <libcorvel/ast/types/ParameterClasses.h>

#include <boost/noncopyable.hpp>

#include <functional>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace dev::corvel
{

class ErrorReporter;

/// Resolves the names of the whole program: registers the declarations of every unit, binds imports, linearises
/// inheritance and lets the references resolver link every name and type name. Answers lookups from the current
/// scope for that resolver. Each driver-facing step answers false when the analysis has to stop.
class NameAndTypeResolver : private boost::noncopyable
{
public:
    NameAndTypeResolver(std::vector<Declaration const*> const& _globals, ScopeMap& _scopes, ErrorReporter& _errorReporter);

    /// Redeclarations are reported and do not stop the analysis.
    bool registerDeclarations(SourceUnit& _sourceUnit, ASTNode const* _currentScope = nullptr);
    /// `_sourceUnits` maps every absolute source path to its unit.
    bool performImports(SourceUnit& _sourceUnit, std::map<std::string, SourceUnit const*> const& _sourceUnits);
    /// Resolves a contract (bases, linearisation, inherited members, then its members without and with code), or
    /// any other node directly. With `_resolveCode` false, function and modifier bodies are left alone.
    bool resolveNamesAndTypes(ASTNode& _node, bool _resolveCode = true);
    /// Replaces every built-in of the declaration's name; used for `this` and `super` of each contract.
    bool updateDeclaration(Declaration const& _declaration);

    /// Lookups start in the scope of `_node`.
    void setScope(ASTNode const* _node);
    /// Makes a block-scoped variable visible once its statement is passed; nothing when registration refused it.
    void activateVariable(std::string const& _name);
    std::vector<Declaration const*> nameFromCurrentScope(ASTString const& _name, bool _includeInvisibles = false) const;
    /// The single declaration a dotted path names, or null.
    Declaration const* pathFromCurrentScope(std::vector<ASTString> const& _path) const;
    /// The visible declarations of the name in the scope of `_scope` alone.
    std::vector<Declaration const*> resolveName(ASTString const& _name, ASTNode const* _scope) const;
    /// The candidates of an overloaded name without those whose parameter types equal an earlier one's.
    std::vector<Declaration const*> cleanedDeclarations(Identifier const& _identifier,
                                                        std::vector<Declaration const*> const& _declarations);
    /// "\"a\", \"b\" or \"c\"" for the names close to `_name`; empty when there are none.
    std::string similarNameSuggestions(ASTString const& _name) const;
    /// Warns about every declaration visible from the current scope that an instruction name hides in assembly.
    void warnVariablesNamedLikeInstructions();

private:
    /// Runs `_step`; a `FatalError` becomes false, or is rethrown when nothing was reported.
    bool guarded(std::function<bool()> const& _step);
    bool resolveContract(ContractDefinition& _contract, bool _resolveCode);
    void linearizeBaseContracts(ContractDefinition& _contract) const;
    /// The C3 merge of the lists; empty when none exists.
    template<class T>
    static std::vector<T const*> cThreeMerge(std::list<std::list<T const*>>& _toMerge);
    void importInheritedScope(ContractDefinition const& _base);

    ScopeMap& m_scopes;
    DeclarationContainer* m_currentScope = nullptr;
    ErrorReporter& m_errorReporter;
    /// The members that each contract resolved so far hands on to derived contracts, in the order of its container
    /// (by name, then as registered). Taken before the contract's own bases add theirs to the container, so that a
    /// derived contract walks only what the base declares itself.
    std::unordered_map<ContractDefinition const*, std::vector<Declaration const*>> m_inheritableMembers;
    /// The parameter types of the overload candidates met so far, each declaration's sorted into its class once,
    /// when they were all resolved: a name with n overloads is looked up at each of its uses.
    ParameterClasses m_parameterClasses;
    std::unordered_map<Declaration const*, size_t> m_parameterClassOf;
};

} // namespace dev::corvel
