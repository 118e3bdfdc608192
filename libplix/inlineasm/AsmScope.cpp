/*
 * Registers and finds names along a chain of scopes linked by superScope. The register functions
 * first ask exists, which climbs the whole chain, and then write into this scope's own map. lookup
 * climbs the same chain but also notes when it leaves a function. superScope and functionScope
 * must therefore be set before names are registered or looked up.
 */
#include <libplix/inlineasm/AsmScope.h>

#include <algorithm>

namespace dev::corvel::assembly
{

bool Scope::registerVariable(std::string const& _name, std::string const& _type)
{
    if (exists(_name))
        return false;
    identifiers[_name] = Variable{_type};
    return true;
}

bool Scope::registerLabel(std::string const& _name)
{
    if (exists(_name))
        return false;
    identifiers[_name] = Label{};
    return true;
}

bool Scope::registerFunction(std::string const& _name, std::vector<std::string> _arguments, std::vector<std::string> _returns)
{
    if (exists(_name))
        return false;
    identifiers[_name] = Function{std::move(_arguments), std::move(_returns)};
    return true;
}

Scope::Identifier* Scope::lookup(std::string const& _name)
{
    bool crossedFunctionBoundary = false;
    for (Scope* scope = this; scope; scope = scope->superScope)
    {
        if (auto it = scope->identifiers.find(_name); it != scope->identifiers.end())
        {
            if (crossedFunctionBoundary && std::holds_alternative<Variable>(it->second))
                return nullptr;
            return &it->second;
        }
        // Set after this scope's own map was searched, so a function's parameters stay visible
        // from its body while variables further out are hidden.
        if (scope->functionScope)
            crossedFunctionBoundary = true;
    }
    return nullptr;
}

bool Scope::exists(std::string const& _name) const
{
    for (Scope const* scope = this; scope; scope = scope->superScope)
        if (scope->identifiers.count(_name))
            return true;
    return false;
}

size_t Scope::numberOfVariables() const
{
    // Labels and functions share the map, so its size would be too large: one variable and one
    // function give 1.
    return static_cast<size_t>(std::count_if(identifiers.begin(), identifiers.end(),
                                             [](auto const& _entry) { return std::holds_alternative<Variable>(_entry.second); }));
}

bool Scope::insideFunction() const
{
    for (Scope const* scope = this; scope; scope = scope->superScope)
        if (scope->functionScope)
            return true;
    return false;
}

} // namespace dev::corvel::assembly
