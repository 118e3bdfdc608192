#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace dev::corvel::assembly
{

/// One callback per entry kind, for visiting a variant of those kinds.
template<class... Visitables>
struct GenericVisitor;

template<>
struct GenericVisitor<>
{
    void operator()() const {}
};

template<class Visitable, class... Others>
struct GenericVisitor<Visitable, Others...> : GenericVisitor<Others...>
{
    using GenericVisitor<Others...>::operator();

    explicit GenericVisitor(std::function<void(Visitable&)> _visitor, std::function<void(Others&)>... _otherVisitors)
        : GenericVisitor<Others...>(std::move(_otherVisitors)...)
        , m_visitor(std::move(_visitor))
    {
    }

    void operator()(Visitable& _visitable) const { m_visitor(_visitable); }

    std::function<void(Visitable&)> m_visitor;
};

/// The names declared directly in one block (or, for a function scope, a function's parameters and return
/// variables). Entries are never removed or replaced, and the node-based map keeps their addresses, which the
/// analyser and the code transform use as the entries' identities.
struct Scope
{
    struct Variable
    {
        /// The typed dialect's type name; empty in the others.
        std::string type;
    };
    struct Label
    {
    };
    struct Function
    {
        std::vector<std::string> arguments;
        std::vector<std::string> returns;
    };

    using Identifier = std::variant<Variable, Label, Function>;
    using Visitor = GenericVisitor<Variable const, Label const, Function const>;
    using NonconstVisitor = GenericVisitor<Variable, Label, Function>;

    /// Each fails, changing nothing, when the name exists here or in any enclosing scope: there is no shadowing.
    bool registerVariable(std::string const& _name, std::string const& _type);
    bool registerLabel(std::string const& _name);
    bool registerFunction(std::string const& _name, std::vector<std::string> _arguments, std::vector<std::string> _returns);

    /// The entry that the name denotes here, or null. The innermost scope holding the name decides; a variable
    /// found beyond a function boundary is invisible, a label or function is not.
    Identifier* lookup(std::string const& _name);
    /// Applies the visitor to the entry found, if any; tells whether one was found.
    template<class V>
    bool lookup(std::string const& _name, V const& _visitor)
    {
        if (Identifier* identifier = lookup(_name))
        {
            std::visit(_visitor, *identifier);
            return true;
        }
        return false;
    }
    /// True when the name is declared here or in any enclosing scope, function boundaries ignored.
    bool exists(std::string const& _name) const;

    /// The variables declared directly in this scope.
    size_t numberOfVariables() const;
    /// True when this scope or an enclosing one holds a function's parameters.
    bool insideFunction() const;

    Scope* superScope = nullptr;
    /// Marks the scope of a function's parameters and return variables: the boundary for variable lookups.
    bool functionScope = false;
    std::map<std::string, Identifier> identifiers;
};

} // namespace dev::corvel::assembly
