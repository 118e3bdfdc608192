/*
 * Records the declarations of a scope by name, refuses those that clash and looks names up along
 * the chain of enclosing scopes. A name can have a visible and an invisible list; once they hold
 * two entries together, an overloads record tallies both by kind. registerDeclaration gathers
 * these through held, lets conflictIn decide, and then changes list and record together, so that
 * the counts add up to the list sizes. A variable registered as invisible must pass through
 * activateVariable before a plain lookup finds it.
 */
#include <libcorvel/analysis/DeclarationContainer.h>

#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/ast/AST.h>

#include <libcore/Assertions.h>
#include <libcore/StringUtils.h>

#include <algorithm>

using namespace std;

namespace dev::corvel
{

namespace
{

// Repeats are not filtered: a similar name held in two scopes, or in both maps of one, is added
// twice.
void addSimilarNames(DeclarationContainer::DeclarationMap const& _map, ASTString const& _name, vector<ASTString>& _result)
{
    for (auto const& entry : _map)
        if (stringWithinDistance(_name, entry.first, 2))
            _result.push_back(entry.first);
}

} // namespace

DeclarationContainer::Kind DeclarationContainer::kindOf(Declaration const& _declaration)
{
    if (dynamic_cast<FunctionDefinition const*>(&_declaration))
        return Kind::Function;
    if (dynamic_cast<EventDefinition const*>(&_declaration))
        return Kind::Event;
    if (dynamic_cast<MagicVariableDeclaration const*>(&_declaration))
        return Kind::Builtin;
    // A public non-constant state variable makes way for a function of its name: the function replaces the getter.
    if (auto variable = dynamic_cast<VariableDeclaration const*>(&_declaration))
        if (variable->isStateVariable() && !variable->isConstant() && variable->isPublic())
            return Kind::YieldingVariable;
    // Constants, non-public state variables and local variables end up here and share their name
    // with no other declaration.
    return Kind::Other;
}

// The outcome depends on the order of registration. A function that follows a public non-constant
// state variable passes, because the first branch tolerates YieldingVariable; the same variable
// following the function is refused by the second branch.
Declaration const* DeclarationContainer::conflictIn(Held const& _held, Declaration const& _declaration)
{
    // An empty list replaces a missing one, so the code below needs no null checks.
    static vector<Declaration const*> const none;
    vector<Declaration const*> const& visible = _held.visible ? *_held.visible : none;
    vector<Declaration const*> const& invisible = _held.invisible ? *_held.invisible : none;

    Kind const kind = kindOf(_declaration);
    if (kind == Kind::Function || kind == Kind::Event || kind == Kind::Builtin)
    {
        // The conflict is the first declaration that is neither of the same kind nor a variable that gives way.
        if (_held.overloads)
        {
            auto const& counts = _held.overloads->counts;
            // The counts cover both lists, so equality proves that nothing clashes. With one
            // yielding variable and two functions held, a third function gives 2 + 1 == 3 and
            // passes, while an event gives 0 + 1 against 3 and goes on to the search.
            if (counts[size_t(kind)] + counts[size_t(Kind::YieldingVariable)] == visible.size() + invisible.size())
                return nullptr;
        }
        // Reached when there is no record, and then at most one declaration is held, or when the
        // counts have shown that a clash exists and only its first culprit is wanted.
        for (auto const* list : {&visible, &invisible})
            for (Declaration const* candidate : *list)
                if (Kind const candidateKind = kindOf(*candidate);
                    candidateKind != kind && candidateKind != Kind::YieldingVariable)
                    return candidate;
        return nullptr;
    }
    size_t const candidates = visible.size() + invisible.size();
    if (candidates == 0)
        return nullptr;
    Declaration const* first = visible.empty() ? invisible.front() : visible.front();
    // Registering a declaration again is no conflict while it is the only one held.
    if (candidates == 1 && first == &_declaration)
        return nullptr;
    return first;
}

DeclarationContainer::Held DeclarationContainer::held(ASTString const& _name) const
{
    Held result;
    if (auto it = m_declarations.find(_name); it != m_declarations.end())
        result.visible = &it->second;
    if (auto it = m_invisibleDeclarations.find(_name); it != m_invisibleDeclarations.end())
        result.invisible = &it->second;
    // A record exists only beside a list, so an unknown name costs no hash lookup.
    if (result.visible || result.invisible)
        if (auto it = m_overloads.find(_name); it != m_overloads.end())
            result.overloads = &it->second;
    return result;
}

Declaration const* DeclarationContainer::conflictingDeclaration(Declaration const& _declaration,
                                                                optional<ASTString> const& _name) const
{
    ASTString const& name = _name ? *_name : _declaration.name();
    // Unlike registerDeclaration, which accepts an empty name, this query demands a real one.
    internalAssert(!name.empty(), "");
    return conflictIn(held(name), _declaration);
}

bool DeclarationContainer::registerDeclaration(Declaration const& _declaration, optional<ASTString> const& _name, bool _invisible,
                                               bool _update)
{
    ASTString const& name = _name ? *_name : _declaration.name();
    if (name.empty())
        return true;

    Held present;
    if (_update)
    {
        // An update drops everything held under the name, which for a function would include its
        // other overloads.
        internalAssert(!dynamic_cast<FunctionDefinition const*>(&_declaration), "Attempt to update function definition.");
        // All three maps are cleared together, since a leftover record would count declarations
        // that the lists no longer hold. present stays empty, so the name is treated as new below.
        m_declarations.erase(name);
        m_invisibleDeclarations.erase(name);
        m_overloads.erase(name);
    }
    else
    {
        present = held(name);
        // The check comes before any change: the subscript further down creates a list, and a
        // refused declaration must not leave an empty one behind.
        if (conflictIn(present, _declaration))
            return false;
    }

    // This may insert a list, yet the pointers in present stay valid, because insertion into a
    // std::map moves no existing element.
    vector<Declaration const*>& list = (_invisible ? m_invisibleDeclarations : m_declarations)[name];
    vector<Declaration const*> const* other = _invisible ? present.visible : present.invisible;
    // Without an overloads record the name has at most one declaration, so the search is short.
    bool const stored = (!present.overloads || present.overloads->members.count(&_declaration)) &&
                        find(list.begin(), list.end(), &_declaration) != list.end();
    // Already in the requested list, so the counts must not rise again. A declaration held only in
    // the other list does not stop here and gets an entry in this one too.
    if (stored)
        return true;
    list.push_back(&_declaration);

    if (present.overloads)
    {
        // Looked up again because present offers only const access to the record.
        Overloads& overloads = m_overloads.at(name);
        ++overloads.counts[size_t(kindOf(_declaration))];
        overloads.members.insert(&_declaration);
    }
    else if (list.size() + (other ? other->size() : 0) >= 2)
    {
        // The second entry of a name creates the record, which is filled from both lists with the
        // new entry included; later ones only add themselves.
        Overloads& overloads = m_overloads[name];
        for (auto const* declarations : array<vector<Declaration const*> const*, 2>{&list, other})
            if (declarations)
                for (Declaration const* declaration : *declarations)
                {
                    ++overloads.counts[size_t(kindOf(*declaration))];
                    overloads.members.insert(declaration);
                }
    }
    return true;
}

void DeclarationContainer::activateVariable(ASTString const& _name)
{
    auto it = m_invisibleDeclarations.find(_name);
    internalAssert(it != m_invisibleDeclarations.end() && it->second.size() == 1,
                   "Tried to activate a non-inactive variable or multiple inactive variables with the same name.");
    auto visible = m_declarations.find(_name);
    // With nothing visible and one invisible entry the total is one before and after the move, so
    // no overloads record has to change.
    internalAssert(visible == m_declarations.end() || visible->second.empty(), "");
    m_declarations[_name].push_back(it->second.front());
    // The whole entry goes, not just its content, because isInvisible tests for the key alone.
    m_invisibleDeclarations.erase(it);
}

bool DeclarationContainer::isInvisible(ASTString const& _name) const
{
    return m_invisibleDeclarations.count(_name);
}

vector<Declaration const*> DeclarationContainer::resolveName(ASTString const& _name, bool _recursive, bool _alsoInvisible) const
{
    internalAssert(!_name.empty(), "Attempt to resolve empty name.");
    vector<Declaration const*> result;
    if (auto it = m_declarations.find(_name); it != m_declarations.end())
        result = it->second;
    if (_alsoInvisible)
        if (auto it = m_invisibleDeclarations.find(_name); it != m_invisibleDeclarations.end())
            result.insert(result.end(), it->second.begin(), it->second.end());
    // An enclosing scope is asked only when this one yields nothing, so a single inner declaration
    // hides all outer ones of its name. Without _alsoInvisible an inner variable that is not yet
    // active hides nothing, and the outer declaration is found.
    if (result.empty() && _recursive && m_enclosingContainer)
        return m_enclosingContainer->resolveName(_name, true, _alsoInvisible);
    return result;
}

vector<ASTString> DeclarationContainer::similarNames(ASTString const& _name) const
{
    vector<ASTString> result;
    for (DeclarationContainer const* container = this; container; container = container->m_enclosingContainer)
    {
        addSimilarNames(container->m_declarations, _name, result);
        addSimilarNames(container->m_invisibleDeclarations, _name, result);
    }
    return result;
}

} // namespace dev::corvel
