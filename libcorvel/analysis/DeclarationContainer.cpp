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

/// The overloadable kinds: several declarations of one of these kinds may share a name.
bool isOverloadable(Declaration const& _declaration)
{
    return dynamic_cast<FunctionDefinition const*>(&_declaration) || dynamic_cast<EventDefinition const*>(&_declaration) ||
           dynamic_cast<MagicVariableDeclaration const*>(&_declaration);
}

bool sameKind(Declaration const& _a, Declaration const& _b)
{
    if (dynamic_cast<FunctionDefinition const*>(&_a))
        return dynamic_cast<FunctionDefinition const*>(&_b);
    if (dynamic_cast<EventDefinition const*>(&_a))
        return dynamic_cast<EventDefinition const*>(&_b);
    return dynamic_cast<MagicVariableDeclaration const*>(&_a) && dynamic_cast<MagicVariableDeclaration const*>(&_b);
}

/// A public non-constant state variable makes way for a function of its name: the function replaces the getter.
bool yieldsToOverload(VariableDeclaration const& _variable)
{
    return _variable.isStateVariable() && !_variable.isConstant() && _variable.isPublic();
}

void addSimilarNames(DeclarationContainer::DeclarationMap const& _map, ASTString const& _name, vector<ASTString>& _result)
{
    for (auto const& entry : _map)
        if (stringWithinDistance(_name, entry.first, 2))
            _result.push_back(entry.first);
}

} // namespace

Declaration const* DeclarationContainer::conflictingDeclaration(Declaration const& _declaration,
                                                                optional<ASTString> const& _name) const
{
    ASTString const& name = _name ? *_name : _declaration.name();
    internalAssert(!name.empty(), "");

    vector<Declaration const*> candidates;
    if (auto it = m_declarations.find(name); it != m_declarations.end())
        candidates = it->second;
    if (auto it = m_invisibleDeclarations.find(name); it != m_invisibleDeclarations.end())
        candidates.insert(candidates.end(), it->second.begin(), it->second.end());

    if (isOverloadable(_declaration))
    {
        for (Declaration const* candidate : candidates)
        {
            if (auto variable = dynamic_cast<VariableDeclaration const*>(candidate))
            {
                if (yieldsToOverload(*variable))
                    continue;
                return candidate;
            }
            if (!sameKind(_declaration, *candidate))
                return candidate;
        }
        return nullptr;
    }
    if (candidates.empty() || (candidates.size() == 1 && candidates.front() == &_declaration))
        return nullptr;
    return candidates.front();
}

bool DeclarationContainer::registerDeclaration(Declaration const& _declaration, optional<ASTString> const& _name, bool _invisible,
                                               bool _update)
{
    ASTString const& name = _name ? *_name : _declaration.name();
    if (name.empty())
        return true;

    if (_update)
    {
        internalAssert(!dynamic_cast<FunctionDefinition const*>(&_declaration), "Attempt to update function definition.");
        m_declarations.erase(name);
        m_invisibleDeclarations.erase(name);
    }
    else if (conflictingDeclaration(_declaration, name))
        return false;

    vector<Declaration const*>& declarations = (_invisible ? m_invisibleDeclarations : m_declarations)[name];
    if (find(declarations.begin(), declarations.end(), &_declaration) == declarations.end())
        declarations.push_back(&_declaration);
    return true;
}

void DeclarationContainer::activateVariable(ASTString const& _name)
{
    auto it = m_invisibleDeclarations.find(_name);
    internalAssert(it != m_invisibleDeclarations.end() && it->second.size() == 1,
                   "Tried to activate a non-inactive variable or multiple inactive variables with the same name.");
    auto visible = m_declarations.find(_name);
    internalAssert(visible == m_declarations.end() || visible->second.empty(), "");
    m_declarations[_name].push_back(it->second.front());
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
