// Entry labels and the compilation queue of functions, and the lookups that follow the inheritance order.

#include <libcorvel/codegen/CompilerContext.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <memory>
#include <span>

using namespace dev;
using namespace dev::corvel;

namespace
{

// A declaration whose scope is not a contract counts as no library member, because the cast then
// yields null.
bool isLibraryMember(Declaration const& _declaration)
{
    auto const* contract = dynamic_cast<ContractDefinition const*>(_declaration.scope());
    return contract && contract->isLibrary();
}

/// The internal view of every function, external ones included, whose argument types an override must match.
FunctionTypePointer internalFunctionType(FunctionDefinition const& _function)
{
    // The function's own answer is preferred. When it is null, the type is built directly from the
    // definition, so callers can dereference the result unchecked.
    if (FunctionTypePointer type = _function.functionType(true))
        return type;
    return std::make_shared<FunctionType>(_function, true);
}

/// Orders the entries of the members by name, and finds a name among them.
struct ByName
{
    // This overload lets a bare name stand on either side of the comparison, as the binary search
    // requires. The key must be a string_view: another string type would pick the template below,
    // which looks for a member called name.
    static std::string_view name(std::string_view _name) { return _name; }
    template<class Entry>
    static std::string_view name(Entry const& _entry)
    {
        return _entry.name;
    }
    bool operator()(auto const& _a, auto const& _b) const { return name(_a) < name(_b); }
};

/// Keeps the hierarchy order, and so the order of positions, within a name.
template<class Entries>
void sortByName(Entries& _entries)
{
    // Entries added as (f,0), (g,0), (f,1) come out as (f,0), (f,1), (g,0). The lookups depend on
    // positions rising within a name, which an unstable sort would not guarantee.
    std::stable_sort(_entries.begin(), _entries.end(), ByName{});
}

// The entries must already be sorted by name. The result is a view into them, empty when the name
// is absent, and is usable only while the container stays unchanged.
template<class Entries>
std::span<typename Entries::value_type const> membersNamed(Entries const& _entries, std::string_view _name)
{
    auto const [begin, end] = std::equal_range(_entries.begin(), _entries.end(), _name, ByName{});
    return {begin, end};
}

} // namespace

// The first request for a declaration creates its tag and queues it for compilation; later
// requests return the same tag and queue nothing. A call can thus be emitted before its target's
// body exists, recursion included.
zol::AssemblyItem CompilerContext::FunctionCompilationQueue::entryLabel(Declaration const& _declaration,
                                                                        CompilerContext& _context)
{
    auto entry = m_entryLabels.find(&_declaration);
    if (entry != m_entryLabels.end())
        return entry->second.tag();
    zol::AssemblyItem tag = _context.newTag();
    m_entryLabels.emplace(&_declaration, tag);
    m_functionsToCompile.push(&_declaration);
    return tag.tag();
}

// Asking here neither creates a label nor queues anything; a declaration nobody has requested
// gives an undefined item.
zol::AssemblyItem CompilerContext::FunctionCompilationQueue::entryLabelIfExists(Declaration const& _declaration) const
{
    auto entry = m_entryLabels.find(&_declaration);
    return entry == m_entryLabels.end() ? zol::AssemblyItem(zol::UndefinedItem) : entry->second.tag();
}

void CompilerContext::FunctionCompilationQueue::startFunction(Declaration const& _function)
{
    // Only the front can be removed. With A and B queued, starting B first leaves both in place,
    // and the mark set below lets nextFunctionToCompile drop B once A is gone.
    if (!m_functionsToCompile.empty() && m_functionsToCompile.front() == &_function)
        m_functionsToCompile.pop();
    m_compiledFunctions.insert(&_function);
}

// The front is returned without being removed, so repeated calls give the same function until
// startFunction marks it. Entries already marked are discarded on the way.
Declaration const* CompilerContext::FunctionCompilationQueue::nextFunctionToCompile() const
{
    while (!m_functionsToCompile.empty())
    {
        if (!m_compiledFunctions.count(m_functionsToCompile.front()))
            return m_functionsToCompile.front();
        m_functionsToCompile.pop();
    }
    return nullptr;
}

zol::AssemblyItem CompilerContext::functionEntryLabel(Declaration const& _declaration)
{
    return m_functionCompilationQueue.entryLabel(_declaration, *this);
}

zol::AssemblyItem CompilerContext::functionEntryLabelIfExists(Declaration const& _declaration) const
{
    return m_functionCompilationQueue.entryLabelIfExists(_declaration);
}

void CompilerContext::startFunction(Declaration const& _function)
{
    // A function nobody requested gets its label, and a queue entry with it, only when the label
    // is emitted next. The compiled mark keeps that entry from being handed out again.
    m_functionCompilationQueue.startFunction(_function);
    *this << functionEntryLabel(_function);
}

Declaration const* CompilerContext::nextFunctionToCompile() const
{
    return m_functionCompilationQueue.nextFunctionToCompile();
}

FunctionDefinition const& CompilerContext::resolveVirtualFunction(FunctionDefinition const& _function)
{
    // Library functions are never overridden.
    if (isLibraryMember(_function))
        return _function;
    internalAssert(!m_inheritanceHierarchy.empty(), "No inheritance hierarchy set.");
    if (auto known = m_virtualFunctions.find(&_function); known != m_virtualFunctions.end())
        return *known->second;
    // The search covers the whole hierarchy from its front, so the result depends on the function
    // alone and can be remembered while the hierarchy stays the same.
    FunctionDefinition const& resolved = resolveVirtualFunction(_function, m_inheritanceHierarchy.begin());
    m_virtualFunctions.emplace(&_function, &resolved);
    return resolved;
}

// The search begins just after _base: in a hierarchy D, C, B, A, a _base of C starts it at B. The
// result depends on both arguments, so it stays out of the table keyed by function.
FunctionDefinition const& CompilerContext::superFunction(FunctionDefinition const& _function, ContractDefinition const& _base)
{
    internalAssert(!m_inheritanceHierarchy.empty(), "No inheritance hierarchy set.");
    return resolveVirtualFunction(_function, superContract(_base));
}

// Bases without a constructor are passed over, and null means that none after _contract has one.
FunctionDefinition const* CompilerContext::nextConstructor(ContractDefinition const& _contract) const
{
    for (auto it = superContract(_contract); it != m_inheritanceHierarchy.end(); ++it)
        if (FunctionDefinition const* constructor = (*it)->constructor())
            return constructor;
    return nullptr;
}

ModifierDefinition const& CompilerContext::resolveVirtualFunctionModifier(ModifierDefinition const& _modifier) const
{
    if (isLibraryMember(_modifier))
        return _modifier;
    internalAssert(!m_inheritanceHierarchy.empty(), "No inheritance hierarchy set.");
    auto const sameName = membersNamed(hierarchyMembersByName().modifiers, _modifier.name());
    // The first entry has the lowest position, hence the override nearest the front. Unlike
    // functions, modifiers are matched by name alone.
    if (!sameName.empty())
        return *sameName.front().member;
    internalAssert(false, "Function modifier " + _modifier.name() + " not found in inheritance hierarchy.");
    return _modifier;
}

zol::Assembly const& CompilerContext::compiledContract(ContractDefinition const& _contract) const
{
    if (m_compiledContracts)
    {
        auto entry = m_compiledContracts->find(&_contract);
        if (entry != m_compiledContracts->end())
            return *entry->second;
    }
    auto onDemand = m_contractsCompiledOnDemand.find(&_contract);
    if (onDemand != m_contractsCompiledOnDemand.end())
        return *onDemand->second;
    internalAssert(m_contractCompiler, "Compiled contract not found.");
    // Code borrowed from a base can create a contract that the driver did not know this one depends on. A
    // creation that cannot be compiled (a cycle, an abstract contract) is refused at the node being compiled.
    try
    {
        zol::Assembly const& assembly = m_contractCompiler(_contract);
        // Reached only when compilation succeeded. Just the address is kept, so the assembly must
        // outlive its use through this context.
        m_contractsCompiledOnDemand[&_contract] = &assembly;
        return assembly;
    }
    catch (CompilerError& _error)
    {
        // A location already attached is more precise and is kept. The error is caught by
        // reference, so the rethrow carries the added one.
        if (!boost::get_error_info<errinfo_sourceLocation>(_error))
            _error << errinfo_sourceLocation(currentSourceLocation());
        throw;
    }
}

FunctionDefinition const& CompilerContext::resolveVirtualFunction(FunctionDefinition const& _function,
                                                                  std::vector<ContractDefinition const*>::const_iterator _start)
{
    std::string const& name = _function.name();
    size_t const startPosition = size_t(_start - m_inheritanceHierarchy.begin());
    auto const sameName = membersNamed(hierarchyMembersByName().functions, name);
    // Positions rise within a name, so a binary search finds the first candidate at or after the
    // start. With positions 0, 2, 3 and a start of 1, it begins at 2.
    auto const fromStart = std::partition_point(sameName.begin(), sameName.end(),
                                                [&](auto const& _entry) { return _entry.position < startPosition; });
    FunctionTypePointer functionType;
    for (auto const& candidate : std::span(fromStart, sameName.end()))
    {
        // Built only for a name that has a candidate: function types are the expensive part.
        if (!functionType)
            functionType = internalFunctionType(_function);
        // The first match is the closest override; overloads with other argument types are
        // skipped.
        if (internalFunctionType(*candidate.member)->hasEqualArgumentTypes(*functionType))
            return *candidate.member;
    }
    internalAssert(false, "Super function " + name + " not found.");
    return _function;
}

// Built on first use and then reused, so the hierarchy must be complete before the first lookup by
// name.
CompilerContext::HierarchyMembersByName const& CompilerContext::hierarchyMembersByName() const
{
    if (!m_hierarchyMembersByName)
    {
        auto members = std::make_unique<HierarchyMembersByName>();
        for (size_t position = 0; position < m_inheritanceHierarchy.size(); ++position)
        {
            // Constructors are left out so that a lookup by name cannot land on one;
            // nextConstructor finds them separately.
            for (FunctionDefinition const* function : m_inheritanceHierarchy[position]->definedFunctions())
                if (!function->isConstructor())
                    members->functions.push_back({function->name(), position, function});
            for (ModifierDefinition const* modifier : m_inheritanceHierarchy[position]->functionModifiers())
                members->modifiers.push_back({modifier->name(), position, modifier});
        }
        sortByName(members->functions);
        sortByName(members->modifiers);
        m_hierarchyMembersByName = std::move(members);
    }
    return *m_hierarchyMembersByName;
}

// For the last contract the result is the end iterator, which nextConstructor treats as no
// constructor and a function search as not found.
std::vector<ContractDefinition const*>::const_iterator CompilerContext::superContract(ContractDefinition const& _contract) const
{
    internalAssert(!m_inheritanceHierarchy.empty(), "No inheritance hierarchy set.");
    // The contract being compiled is asked for most, and needs no table.
    if (m_inheritanceHierarchy.front() == &_contract)
        return m_inheritanceHierarchy.begin() + 1;
    // The table is filled once, on the first request for a contract other than the front one, and
    // is not refreshed here afterwards.
    if (m_hierarchyPositions.empty())
        for (size_t position = 0; position < m_inheritanceHierarchy.size(); ++position)
            m_hierarchyPositions.emplace(m_inheritanceHierarchy[position], position);
    auto const found = m_hierarchyPositions.find(&_contract);
    internalAssert(found != m_hierarchyPositions.end(), "Base not found in inheritance hierarchy.");
    return m_inheritanceHierarchy.begin() + std::ptrdiff_t(found->second) + 1;
}
