#pragma once

#include <libcorvel/ast/ASTForward.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dev::corvel
{

/// The name table of one scope, chained to the table of the enclosing scope. Declarations are not owned: they are
/// tree nodes or built-ins, which outlive the tables.
class DeclarationContainer
{
public:
    using DeclarationMap = std::map<ASTString, std::vector<Declaration const*>>;

    explicit DeclarationContainer(ASTNode const* _enclosingNode = nullptr,
                                  DeclarationContainer const* _enclosingContainer = nullptr)
        : m_enclosingNode(_enclosingNode)
        , m_enclosingContainer(_enclosingContainer)
    {
    }

    ASTNode const* enclosingNode() const { return m_enclosingNode; }
    DeclarationContainer const* enclosingContainer() const { return m_enclosingContainer; }
    DeclarationMap const& declarations() const { return m_declarations; }

    /// Stores the declaration under `_name` (its own name when absent). False on a conflict, which changes
    /// nothing; true also when an empty name stores nothing. `_update` first removes every declaration of the name.
    bool registerDeclaration(Declaration const& _declaration, std::optional<ASTString> const& _name = std::nullopt,
                             bool _invisible = false, bool _update = false);
    /// The declaration of this scope alone that keeps `_declaration` from being registered under the name, or null.
    Declaration const* conflictingDeclaration(Declaration const& _declaration,
                                              std::optional<ASTString> const& _name = std::nullopt) const;
    /// Makes the single invisible declaration of the name visible.
    void activateVariable(ASTString const& _name);
    /// True when this scope holds an invisible declaration of the name.
    bool isInvisible(ASTString const& _name) const;

    /// The declarations of the innermost scope on the chain that knows the name.
    std::vector<Declaration const*> resolveName(ASTString const& _name, bool _recursive = false,
                                                bool _alsoInvisible = false) const;
    /// Names of this scope and the enclosing ones within edit distance 2, visible before invisible, innermost first.
    std::vector<ASTString> similarNames(ASTString const& _name) const;

private:
    /// What a declaration is to the conflict rule: an overloadable kind, a variable that gives way to overloads, or
    /// anything else.
    enum class Kind : uint8_t
    {
        Function,
        Event,
        Builtin,
        YieldingVariable,
        Other // the last kind
    };
    static constexpr size_t c_kinds = size_t(Kind::Other) + 1;
    /// The declarations of one name, visible and invisible together, kept for every name that has more than one,
    /// so that one more overload costs neither a walk over those before it nor a search for itself among them.
    struct Overloads
    {
        std::array<uint32_t, c_kinds> counts{};
        std::unordered_set<Declaration const*> members;
    };

    /// The lists of a name and its overloads record, null where there are none.
    struct Held
    {
        std::vector<Declaration const*> const* visible = nullptr;
        std::vector<Declaration const*> const* invisible = nullptr;
        Overloads const* overloads = nullptr;
    };

    static Kind kindOf(Declaration const& _declaration);
    Held held(ASTString const& _name) const;
    static Declaration const* conflictIn(Held const& _held, Declaration const& _declaration);

    ASTNode const* m_enclosingNode;
    DeclarationContainer const* m_enclosingContainer;
    DeclarationMap m_declarations;
    /// Functions not visible inside their contract, and block-scoped variables not reached yet.
    DeclarationMap m_invisibleDeclarations;
    std::unordered_map<ASTString, Overloads> m_overloads;
};

} // namespace dev::corvel
