/*
 * Answers questions about a syntax tree: which units a unit imports, which unit encloses a node,
 * what a contract offers to derived contracts, and how functions, variables and literals are
 * classed. The queries read scope links and annotations but do not set them, so both must be
 * filled in beforehand. Variable queries combine the kind of the enclosing scope with the identity
 * of the parameter list. The list of inheritable members is the one result kept between calls.
 */
#include <libcorvel/ast/AST.h>

#include <libcore/Assertions.h>
#include <libcore/IdentityChecksum.h>

#include <set>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// Collects the imports of `_unit` into `_result`. One visited set serves the whole walk, so each unit is
/// walked once however many paths lead to it; units already visited are in the result or were skipped.
void collectReferencedSourceUnits(SourceUnit const& _unit, bool _recurse, SourceUnit::SourceUnitSet& _visited,
                                  SourceUnit::SourceUnitSet& _result)
{
    for (ImportDirective const* import : ASTNode::filteredNodes<ImportDirective>(_unit.nodes()))
    {
        SourceUnit const* imported = import->annotation().sourceUnit;
        internalAssert(imported, "");
        // Marking the unit before descending into it is what ends the walk on circular imports.
        if (!_visited.insert(imported).second)
            continue;
        _result.insert(imported);
        if (_recurse)
            collectReferencedSourceUnits(*imported, true, _visited, _result);
    }
}

} // namespace

// The by-value skip list doubles as the visited set, so its units are neither reported nor walked
// through, and the caller's set stays unchanged. This unit is not added to it: if A imports B and
// B imports A, a recursive query on A returns both.
SourceUnit::SourceUnitSet SourceUnit::referencedSourceUnits(bool _recurse, SourceUnitSet _skipList) const
{
    SourceUnitSet result;
    collectReferencedSourceUnits(*this, _recurse, _skipList, result);
    return result;
}

// Climbs from the direct scope until a node is not Scopable or has no scope of its own. That last
// node must be a SourceUnit, as the reference cast throws std::bad_cast otherwise.
SourceUnit const& Scopable::sourceUnit() const
{
    ASTNode const* current = m_scope;
    internalAssert(current, "");
    while (auto const* scopable = dynamic_cast<Scopable const*>(current))
    {
        if (!scopable->scope())
            break;
        current = scopable->scope();
    }
    return dynamic_cast<SourceUnit const&>(*current);
}

std::string const& Scopable::sourceUnitName() const
{
    return sourceUnit().annotation().path;
}

// Built on the first call and then returned from the cache, so declarations or visibilities
// changed later are not reflected.
std::vector<Declaration const*> const& ContractDefinition::inheritableMembers() const
{
    if (!m_inheritableMembers)
    {
        auto members = std::make_unique<std::vector<Declaration const*>>();
        std::set<ASTString> names;
        auto addAll = [&](auto const& _declarations)
        {
            for (Declaration const* declaration : _declarations)
            {
                internalAssert(declaration, "addInheritableMember got a nullpointer.");
                // An invisible member does not hide a later one of the same name.
                if (!names.count(declaration->name()) && declaration->isVisibleInDerivedContracts())
                {
                    names.insert(declaration->name());
                    members->push_back(declaration);
                }
            }
        };
        // One name set spans all five groups, so their order decides which declaration wins: a
        // visible function f hides an event f, and of two visible overloads of f only the first is
        // listed.
        addAll(definedFunctions());
        addAll(stateVariables());
        addAll(definedStructs());
        addAll(definedEnums());
        addAll(events());
        m_inheritableMembers = std::move(members);
    }
    return *m_inheritableMembers;
}

FunctionDefinition const* ContractDefinition::constructor() const
{
    for (FunctionDefinition const* function : definedFunctions())
        if (function->isConstructor())
            return function;
    return nullptr;
}

// A contract that defines no constructor counts as having a public one.
bool ContractDefinition::constructorIsPublic() const
{
    FunctionDefinition const* function = constructor();
    return !function || function->isPublic();
}

// The first match in the order of linearizedBaseContracts wins, so an inherited fallback function
// can be returned.
FunctionDefinition const* ContractDefinition::fallbackFunction() const
{
    for (ContractDefinition const* contract : annotation().linearizedBaseContracts)
        for (FunctionDefinition const* function : contract->definedFunctions())
            if (function->isFallback())
                return function;
    return nullptr;
}

ContractDefinition::ContractKind FunctionDefinition::inContractKind() const
{
    auto const* contract = dynamic_cast<ContractDefinition const*>(scope());
    internalAssert(contract, "Enclosing Scope of FunctionDefinition was not set.");
    return contract->contractKind();
}

// For path "a", contract C and function f this gives "a:C.f"; an empty function name gives
// "a:C.<fallback>".
std::string FunctionDefinition::fullyQualifiedName() const
{
    auto const* contract = dynamic_cast<ContractDefinition const*>(scope());
    internalAssert(contract, "Enclosing scope of function definition was not set.");
    return sourceUnitName() + ":" + contract->name() + "." + (name().empty() ? "<fallback>" : name());
}

bool FunctionDefinition::isVisibleInContract() const
{
    return Declaration::isVisibleInContract() && !isConstructor() && !isFallback();
}

bool FunctionDefinition::isPartOfExternalInterface() const
{
    return isPublic() && !isConstructor() && !isFallback();
}

// Parameters and return parameters count as local too, because their scope is the callable itself.
bool VariableDeclaration::isLocalVariable() const
{
    ASTNode const* declarer = scope();
    return dynamic_cast<CallableDeclaration const*>(declarer) || dynamic_cast<Block const*>(declarer) ||
           dynamic_cast<ForStatement const*>(declarer);
}

bool VariableDeclaration::isCallableParameter() const
{
    auto const* callable = dynamic_cast<CallableDeclaration const*>(scope());
    if (!callable)
        return false;
    // Lists are compared by address. Without the null test, a variable that belongs to no list
    // would match a callable whose return list is null.
    return m_parameterList &&
           (m_parameterList == &callable->parameterList() || m_parameterList == callable->returnParameterList().get());
}

bool VariableDeclaration::isReturnParameter() const
{
    auto const* callable = dynamic_cast<CallableDeclaration const*>(scope());
    return callable && m_parameterList && m_parameterList == callable->returnParameterList().get();
}

bool VariableDeclaration::isExternalCallableParameter() const
{
    auto const* callable = dynamic_cast<CallableDeclaration const*>(scope());
    return callable && callable->visibility() == Declaration::Visibility::External && m_parameterList &&
           m_parameterList == &callable->parameterList();
}

bool VariableDeclaration::isLocalOrReturn() const
{
    // Return parameters are also callable parameters, so the second half drops them and the first
    // brings them back; only input parameters stay excluded.
    return isReturnParameter() || (isLocalVariable() && !isCallableParameter());
}

bool VariableDeclaration::canHaveAutoType() const
{
    return isLocalVariable() && !isCallableParameter();
}

bool VariableDeclaration::isLValue() const
{
    return !isExternalCallableParameter() && !isConstant();
}

bool Literal::isHexNumber() const
{
    // compare() clips to the text's length, so a one-digit number such as "7" is simply unequal.
    // An upper-case "0X" does not match.
    return m_token == Token::Number && value().compare(0, 2, "0x") == 0;
}

bool Literal::looksLikeIdentity() const
{
    // Within one digit of "0x" and 64 digits, so that a digit too many or too few is reported as a bad identity.
    size_t const length = value().size();
    return m_subDenomination == SubDenomination::None && isHexNumber() && length >= 65 && length <= 67;
}

bool Literal::passesIdentityChecksum() const
{
    internalAssert(isHexNumber(), "Expected hex number");
    // The qualifier is needed: the plain name would find this member function, which takes no
    // arguments.
    return dev::passesIdentityChecksum(value(), true);
}

std::string Literal::getChecksummedIdentity() const
{
    internalAssert(isHexNumber(), "Expected hex number");
    std::string digits = value().substr(2);
    // Must come before the padding, where 64 - size is unsigned and would wrap around for 65
    // digits. A shorter number such as "0xab" gets 62 leading zeros.
    if (digits.size() > 64)
        return {};
    digits.insert(0, 64 - digits.size(), '0');
    return dev::getChecksummedIdentity(digits);
}
