/*
 * Builds the scope tables of one source unit in a walk that runs inside the constructor. A visit
 * that opens a scope makes a table under the current one and moves m_currentScope inwards; the
 * matching endVisit moves it back out, so openings and closings must stay paired. Declarations
 * pass through the private registerDeclaration, which derives shadowing and visibility from the
 * current scope and hands over to the static overload, which NameAndTypeResolver also calls for
 * imports. A redeclaration is reported and the walk goes on.
 */
#include <libcorvel/analysis/DeclarationRegistrationHelper.h>

#include <libcorvel/analysis/DeclarationContainer.h>
#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/ast/AST.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

using namespace std;

namespace dev::corvel
{

namespace
{

/// Diagnostics can order two places only within one source.
bool comparable(SourceLocation const& _a, SourceLocation const& _b)
{
    return _a.sourceName && _b.sourceName && *_a.sourceName == *_b.sourceName;
}

} // namespace

DeclarationRegistrationHelper::DeclarationRegistrationHelper(ScopeMap& _scopes, ASTNode& _astRoot, bool _useBlockScoping,
                                                             ErrorReporter& _errorReporter, ASTNode const* _currentScope)
    : m_useBlockScoping(_useBlockScoping)
    , m_scopes(_scopes)
    , m_currentScope(_currentScope)
    , m_errorReporter(_errorReporter)
{
    _astRoot.accept(*this);
    // Holds only if the walk closed as many scopes as it opened. A unit whose table an importer
    // made earlier closes to the null scope, which matches the default _currentScope.
    internalAssert(m_currentScope == _currentScope, "Scopes not correctly closed.");
}

bool DeclarationRegistrationHelper::registerDeclaration(DeclarationContainer& _container, Declaration const& _declaration,
                                                        optional<string> const& _name, SourceLocation const* _errorLocation,
                                                        bool _warnOnShadow, bool _inactive, ErrorReporter& _errorReporter)
{
    SourceLocation const& errorLocation = _errorLocation ? *_errorLocation : _declaration.location();
    string const& name = _name ? *_name : _declaration.name();

    Declaration const* shadowedDeclaration = nullptr;
    // The search starts in the enclosing table, so a clash within the same table is left to the
    // redeclaration error below. It also finds invisible names, so a local that is not yet active
    // still counts as shadowed.
    if (_warnOnShadow && !name.empty() && _container.enclosingContainer())
    {
        vector<Declaration const*> shadowed = _container.enclosingContainer()->resolveName(name, true, true);
        if (!shadowed.empty())
            shadowedDeclaration = shadowed.back();
    }

    internalAssert(!_inactive || _declaration.isVisibleInContract(), "");
    bool const invisible = _inactive || !_declaration.isVisibleInContract();
    if (!_container.registerDeclaration(_declaration, _name, invisible))
    {
        Declaration const* conflicting = _container.conflictingDeclaration(_declaration, _name);
        internalAssert(conflicting, "");
        // These are copies, so the swap leaves the nodes alone. The error goes to the later place
        // and the note to the earlier: with the registered declaration at offset 80 and the new
        // one at 20, the error is at 80. Across two sources there is no order, and the error stays
        // at the new one.
        SourceLocation first = conflicting->location();
        SourceLocation second = errorLocation;
        if (comparable(errorLocation, first) && errorLocation.start < first.start)
            swap(first, second);
        _errorReporter.declarationError(second, SecondarySourceLocation().append("The previous declaration is here:", first),
                                        "Identifier already declared.");
        return false;
    }
    // Reached only after a successful registration, so a redeclaration does not also give a
    // shadowing warning.
    if (shadowedDeclaration)
    {
        // Built-ins are constructed with an empty location, so there is no place for a second note
        // to point to.
        if (dynamic_cast<MagicVariableDeclaration const*>(shadowedDeclaration))
            _errorReporter.warning(_declaration.location(), "This declaration shadows a builtin symbol.");
        else
            _errorReporter.warning(
                _declaration.location(), "This declaration shadows an existing declaration.",
                SecondarySourceLocation().append("The shadowed declaration is here:", shadowedDeclaration->location()));
    }
    return true;
}

bool DeclarationRegistrationHelper::visit(SourceUnit& _sourceUnit)
{
    // The table may exist already, because a unit that imports this one makes it when it is walked
    // first. Replacing it would cut off the import directives that share it.
    if (!m_scopes.count(&_sourceUnit))
        m_scopes[&_sourceUnit] = make_shared<DeclarationContainer>(m_currentScope, m_scopes[m_currentScope].get());
    m_currentScope = &_sourceUnit;
    return true;
}

void DeclarationRegistrationHelper::endVisit(SourceUnit& _sourceUnit)
{
    // Taken at the end of the walk, when the unit's own top-level names have been registered, and
    // before m_currentScope leaves the unit.
    _sourceUnit.annotation().exportedSymbols = m_scopes[&_sourceUnit]->declarations();
    closeCurrentScope();
}

bool DeclarationRegistrationHelper::visit(ImportDirective& _import)
{
    SourceUnit const* importee = _import.annotation().sourceUnit;
    internalAssert(importee, "");
    if (!m_scopes.count(importee))
        m_scopes[importee] = make_shared<DeclarationContainer>(nullptr, m_scopes[nullptr].get());
    // The directive shares the importee's table instead of copying it, so names registered there
    // later can also be reached through the import's name.
    m_scopes[&_import] = m_scopes[importee];
    registerDeclaration(_import, false);
    return true;
}

bool DeclarationRegistrationHelper::visit(ContractDefinition& _contract)
{
    registerDeclaration(_contract, true);
    // Must follow the registration, which makes the contract the current scope; before it, the
    // contract's own name would be missing.
    _contract.annotation().canonicalName = currentCanonicalName();
    return true;
}

void DeclarationRegistrationHelper::endVisit(ContractDefinition&)
{
    closeCurrentScope();
}

bool DeclarationRegistrationHelper::visit(StructDefinition& _struct)
{
    registerDeclaration(_struct, true);
    _struct.annotation().canonicalName = currentCanonicalName();
    return true;
}

void DeclarationRegistrationHelper::endVisit(StructDefinition&)
{
    closeCurrentScope();
}

bool DeclarationRegistrationHelper::visit(EnumDefinition& _enum)
{
    registerDeclaration(_enum, true);
    _enum.annotation().canonicalName = currentCanonicalName();
    return true;
}

void DeclarationRegistrationHelper::endVisit(EnumDefinition&)
{
    closeCurrentScope();
}

bool DeclarationRegistrationHelper::visit(EnumValue& _value)
{
    registerDeclaration(_value, false);
    return true;
}

bool DeclarationRegistrationHelper::visit(FunctionDefinition& _function)
{
    registerDeclaration(_function, true);
    // Local variable statements in the body are credited to this function; endVisit clears it, so
    // that one outside a body trips the assertion.
    m_currentFunction = &_function;
    return true;
}

void DeclarationRegistrationHelper::endVisit(FunctionDefinition&)
{
    m_currentFunction = nullptr;
    closeCurrentScope();
}

bool DeclarationRegistrationHelper::visit(ModifierDefinition& _modifier)
{
    registerDeclaration(_modifier, true);
    m_currentFunction = &_modifier;
    return true;
}

void DeclarationRegistrationHelper::endVisit(ModifierDefinition&)
{
    m_currentFunction = nullptr;
    closeCurrentScope();
}

bool DeclarationRegistrationHelper::visit(FunctionTypeName&)
{
    // A counter and not a flag, because a function type can have a function type as parameter:
    // leaving the inner one goes from 2 to 1, and the outer parameters stay inactive.
    ++m_functionTypeNameDepth;
    return true;
}

void DeclarationRegistrationHelper::endVisit(FunctionTypeName&)
{
    --m_functionTypeNameDepth;
}

bool DeclarationRegistrationHelper::visit(Block& _block)
{
    // Set before the sub-scope opens, so the block is linked to the scope around it and not to
    // itself.
    _block.setScope(m_currentScope);
    // Without block scoping no table is made, and the block's variables land in the table of the
    // enclosing function or modifier.
    if (m_useBlockScoping)
        enterNewSubScope(_block);
    return true;
}

void DeclarationRegistrationHelper::endVisit(Block&)
{
    if (m_useBlockScoping)
        closeCurrentScope();
}

bool DeclarationRegistrationHelper::visit(ForStatement& _for)
{
    _for.setScope(m_currentScope);
    // Variables of the loop header go into the loop's own table, which encloses that of a body
    // block.
    if (m_useBlockScoping)
        enterNewSubScope(_for);
    return true;
}

void DeclarationRegistrationHelper::endVisit(ForStatement&)
{
    if (m_useBlockScoping)
        closeCurrentScope();
}

void DeclarationRegistrationHelper::endVisit(VariableDeclarationStatement& _statement)
{
    internalAssert(m_currentFunction, "Variable declaration without function.");
    for (auto const& variable : _statement.declarations())
        if (variable)
            m_currentFunction->addLocalVariable(*variable);
}

bool DeclarationRegistrationHelper::visit(VariableDeclaration& _declaration)
{
    registerDeclaration(_declaration, false);
    return true;
}

bool DeclarationRegistrationHelper::visit(EventDefinition& _event)
{
    registerDeclaration(_event, true);
    return true;
}

void DeclarationRegistrationHelper::endVisit(EventDefinition&)
{
    closeCurrentScope();
}

void DeclarationRegistrationHelper::enterNewSubScope(ASTNode& _subScope)
{
    // A node can be entered once per scope map, so walking the same tree again with the same map
    // fails here.
    internalAssert(!m_scopes.count(&_subScope), "Unable to add new scope.");
    m_scopes[&_subScope] = make_shared<DeclarationContainer>(m_currentScope, m_scopes[m_currentScope].get());
    m_currentScope = &_subScope;
}

void DeclarationRegistrationHelper::closeCurrentScope()
{
    auto it = m_scopes.find(m_currentScope);
    internalAssert(m_currentScope && it != m_scopes.end() && it->second, "Closed non-existing scope.");
    // Only the position changes: the table stays in the map for later lookups.
    m_currentScope = it->second->enclosingNode();
}

void DeclarationRegistrationHelper::registerDeclaration(Declaration& _declaration, bool _opensScope)
{
    auto it = m_scopes.find(m_currentScope);
    internalAssert(m_currentScope && it != m_scopes.end() && it->second, "No current scope.");

    // Struct members, enum values and event parameters may repeat an outer name without a warning.
    bool warnAboutShadowing = !dynamic_cast<StructDefinition const*>(m_currentScope) &&
                              !dynamic_cast<EnumDefinition const*>(m_currentScope) &&
                              !dynamic_cast<EventDefinition const*>(m_currentScope);
    // A constructor that carries its contract's name would otherwise be reported as shadowing the
    // contract.
    if (auto function = dynamic_cast<FunctionDefinition const*>(&_declaration); function && function->isConstructor())
        warnAboutShadowing = false;

    // Parameters of a function sit in the function's table, not in a block's, so they are active
    // at once. Under block scoping, variables in blocks and loop headers wait for
    // NameAndTypeResolver::activateVariable.
    bool const inBlock = dynamic_cast<Block const*>(m_currentScope) || dynamic_cast<ForStatement const*>(m_currentScope);
    // A named parameter of a function type names nothing the code could refer to; it stays known for conflicts
    // and shadowing only.
    bool const inactive = (m_useBlockScoping && inBlock) || m_functionTypeNameDepth > 0;

    // The result is not needed: even a rejected declaration gets its scope and sub-scope below, so
    // its body can be walked.
    registerDeclaration(*it->second, _declaration, nullopt, nullptr, warnAboutShadowing, inactive, m_errorReporter);

    _declaration.setScope(m_currentScope);
    if (_opensScope)
        enterNewSubScope(_declaration);
}

string DeclarationRegistrationHelper::currentCanonicalName() const
{
    string result;
    // Walks outwards and puts each name in front: for struct S in contract C the result is "S",
    // then "C.S". Scopes that are not declarations add nothing.
    for (ASTNode const* scope = m_currentScope; scope; scope = m_scopes.at(scope)->enclosingNode())
        if (auto declaration = dynamic_cast<Declaration const*>(scope))
            result = result.empty() ? declaration->name() : declaration->name() + "." + result;
    return result;
}

} // namespace dev::corvel
