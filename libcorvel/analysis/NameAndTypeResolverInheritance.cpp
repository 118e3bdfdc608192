/*
 * Brings inherited names into a contract: it resolves the base specifiers, orders all bases with a
 * C3 merge, registers their inheritable members in the contract's scope and then has the
 * contract's own members resolved, signatures before bodies. Contracts and other nodes share one
 * entry point, which a contract calls again for its base specifiers and members. The current scope
 * is shared state that these nested calls may move, so it is set anew before each member. A base
 * has to be resolved before the contracts derived from it, because they read its linearisation and
 * its recorded members.
 */
#include <libcorvel/analysis/NameAndTypeResolver.h>

#include <libcorvel/analysis/ReferencesResolver.h>
#include <libcorvel/ast/AST.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <unordered_map>
#include <utility>

using namespace std;

namespace dev::corvel
{

bool NameAndTypeResolver::resolveNamesAndTypes(ASTNode& _node, bool _resolveCode)
{
    // Members pass through this method too, so a reported fatal error in one comes back to
    // `resolveContract` as false, while one in `linearizeBaseContracts` ends the whole contract.
    return guarded(
        [&]
        {
            if (auto contract = dynamic_cast<ContractDefinition*>(&_node))
                return resolveContract(*contract, _resolveCode);
            // A node without a scope of its own is resolved in whatever scope the caller has set.
            if (m_scopes.count(&_node))
                setScope(&_node);
            return ReferencesResolver(m_errorReporter, *this, _resolveCode).resolve(_node);
        });
}

bool NameAndTypeResolver::resolveContract(ContractDefinition& _contract, bool _resolveCode)
{
    bool success = true;
    setScope(_contract.scope());
    internalAssert(m_currentScope, "");
    // The arguments of a base constructor are resolved outside the contract.
    for (auto const& baseContract : _contract.baseContracts())
        if (!resolveNamesAndTypes(*baseContract, true))
            success = false;

    setScope(&_contract);
    internalAssert(m_currentScope, "");
    if (!m_inheritableMembers.count(&_contract))
    {
        // The entry is created even when nothing is inheritable, since `importInheritedScope`
        // asserts that every base has one.
        vector<Declaration const*>& inheritable = m_inheritableMembers[&_contract];
        for (auto const& [name, declarations] : m_currentScope->declarations())
            for (Declaration const* declaration : declarations)
                if (declaration->scope() == &_contract && declaration->isVisibleInDerivedContracts())
                    inheritable.push_back(declaration);
    }
    if (success)
    {
        // Skipped after a failed base specifier, whose `referencedDeclaration` may be unset.
        linearizeBaseContracts(_contract);
        vector<ContractDefinition const*> const& bases = _contract.annotation().linearizedBaseContracts;
        // Index 0 is the contract itself. The others run from the most derived to the most basic,
        // so the nearer declaration is registered first and the farther one meets the conflict.
        for (size_t i = 1; i < bases.size(); ++i)
            importInheritedScope(*bases[i]);
    }

    // Type names and signatures of every member first, so that bodies can refer to any member.
    for (auto const& node : _contract.subNodes())
    {
        setScope(&_contract);
        if (!resolveNamesAndTypes(*node, false))
        {
            success = false;
            break;
        }
    }
    // A failed signature rules out the body pass, as bodies could refer to a member without a
    // type. A failed body does not stop the remaining ones, so their errors are reported as well.
    if (!success)
        return false;
    if (!_resolveCode)
        return true;

    for (auto const& node : _contract.subNodes())
    {
        setScope(&_contract);
        if (!resolveNamesAndTypes(*node, true))
            success = false;
    }
    return success;
}

void NameAndTypeResolver::importInheritedScope(ContractDefinition const& _base)
{
    auto scope = m_scopes.find(&_base);
    internalAssert(scope != m_scopes.end() && scope->second, "");
    // Members the base itself inherited arrive with the base that declares them.
    auto inheritable = m_inheritableMembers.find(&_base);
    internalAssert(inheritable != m_inheritableMembers.end(), "");
    for (Declaration const* declaration : inheritable->second)
    {
        if (m_currentScope->registerDeclaration(*declaration))
            continue;
        Declaration const* conflicting = m_currentScope->conflictingDeclaration(*declaration);
        internalAssert(conflicting, "");
        // The more derived variable or modifier, registered first, hides the base's.
        if ((dynamic_cast<VariableDeclaration const*>(declaration) && dynamic_cast<VariableDeclaration const*>(conflicting)) ||
            (dynamic_cast<ModifierDefinition const*>(declaration) && dynamic_cast<ModifierDefinition const*>(conflicting)))
            continue;
        // The error goes to the higher start offset: with offsets 200 and 40 it is placed at 200
        // and points back to 40.
        SourceLocation first = declaration->location();
        SourceLocation second = conflicting->location();
        if (first.start > second.start)
            swap(first, second);
        m_errorReporter.declarationError(second, SecondarySourceLocation().append("The previous declaration is here:", first),
                                         "Identifier already declared.");
    }
}

void NameAndTypeResolver::linearizeBaseContracts(ContractDefinition& _contract) const
{
    // The linearisations of the bases, the last written first, then the contract with its direct bases.
    list<list<ContractDefinition const*>> input(1, list<ContractDefinition const*>{});
    // For `D is B, C`, both derived from A, the input becomes [C, A], [B, A], [D, C, B].
    // Linearisations are put at the front of the input, so `input.back()` remains the list of
    // direct bases.
    for (auto const& baseSpecifier : _contract.baseContracts())
    {
        UserDefinedTypeName const& baseName = baseSpecifier->name();
        auto base = dynamic_cast<ContractDefinition const*>(baseName.annotation().referencedDeclaration);
        if (!base)
            m_errorReporter.fatalTypeError(baseName.location(), "Contract expected.");
        input.back().push_front(base);
        vector<ContractDefinition const*> const& basesBases = base->annotation().linearizedBaseContracts;
        // A finished linearisation holds at least the contract itself, so an empty one means the
        // base has not been linearised.
        if (basesBases.empty())
            m_errorReporter.fatalTypeError(baseName.location(),
                                           "Definition of base has to precede definition of derived contract");
        input.push_front(list<ContractDefinition const*>(basesBases.begin(), basesBases.end()));
    }
    input.back().push_front(&_contract);
    vector<ContractDefinition const*> result = cThreeMerge(input);
    if (result.empty())
        m_errorReporter.fatalTypeError(_contract.location(), "Linearization of inheritance graph impossible");
    _contract.annotation().linearizedBaseContracts = result;
    _contract.annotation().contractDependencies.insert(result.begin() + 1, result.end());
}

// Consumes `_toMerge`. Each round takes the first head that stands in no tail. For [C, A], [B, A],
// [D, C, B] the tail counts start as A 2, B 1, C 1, so D is taken first, then C, B and A. With `B
// is A`, the contract `C is B, A` has no order: once C is taken, the heads A and B each still
// stand in a tail.
template<class T>
vector<T const*> NameAndTypeResolver::cThreeMerge(list<list<T const*>>& _toMerge)
{
    auto isEmpty = [](list<T const*> const& _bases) { return _bases.empty(); };
    _toMerge.remove_if(isEmpty);

    // How often each element stands behind the head of a list: a candidate must stand nowhere but at heads.
    unordered_map<T const*, size_t> tailCount;
    for (list<T const*> const& bases : _toMerge)
        for (auto it = next(bases.begin()); it != bases.end(); ++it)
            ++tailCount[*it];

    vector<T const*> result;
    while (!_toMerge.empty())
    {
        T const* candidate = nullptr;
        for (list<T const*> const& bases : _toMerge)
        {
            internalAssert(!bases.empty(), "");
            if (!tailCount[bases.front()])
            {
                candidate = bases.front();
                break;
            }
        }
        if (!candidate)
            return {};
        result.push_back(candidate);
        for (list<T const*>& bases : _toMerge)
            if (bases.front() == candidate)
            {
                // The candidate stands at heads only, so popping them removes it from all lists.
                // The next element turns from tail into head here, which lowers its count by one.
                bases.pop_front();
                if (!bases.empty())
                    --tailCount[bases.front()];
            }
        _toMerge.remove_if(isEmpty);
    }
    return result;
}

} // namespace dev::corvel
