#pragma once

#include <libcorvel/ast/ASTAnnotations.h>
#include <libcorvel/ast/ASTEnums.h>
#include <libcorvel/ast/ASTForward.h>

#include <libcore/SourceLocation.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dev::corvel
{

/// The root of every syntax-tree node. A node owns its children; after construction only its scope link, its
/// local-variable list, the contract caches and its annotation are filled in.
class ASTNode
{
public:
    explicit ASTNode(SourceLocation const& _location);
    ASTNode(ASTNode const&) = delete;
    ASTNode& operator=(ASTNode const&) = delete;
    virtual ~ASTNode();

    virtual void accept(ASTVisitor& _visitor) = 0;
    virtual void accept(ASTConstVisitor& _visitor) const = 0;
    /// The node's analysis record, created on the first call. Nodes are held as constant by the passes that
    /// write the records, hence constant here and modifiable in the result.
    virtual ASTAnnotation& annotation() const;

    /// Identifiers follow creation order and start at 1 after `resetID`, so they are unique across the sources of
    /// one compilation.
    uint64_t id() const { return m_id; }
    SourceLocation const& location() const { return m_location; }

    /// Starts the node identifiers of a new compilation at 1, and drops what the shared types derived from the
    /// previous trees.
    static void resetID();

    template<class T>
    static void listAccept(std::vector<T> const& _list, ASTVisitor& _visitor)
    {
        for (T const& element : _list)
            element->accept(_visitor);
    }
    template<class T>
    static void listAccept(std::vector<T> const& _list, ASTConstVisitor& _visitor)
    {
        for (T const& element : _list)
            element->accept(_visitor);
    }

    /// The elements that are of class T or derived from it, in order; null elements are skipped.
    template<class T>
    static std::vector<T const*> filteredNodes(std::vector<ASTPointer<ASTNode>> const& _nodes)
    {
        std::vector<T const*> result;
        for (auto const& node : _nodes)
            if (auto const* cast = dynamic_cast<T const*>(node.get()))
                result.push_back(cast);
        return result;
    }

    /// Nodes are equal only to themselves.
    bool operator==(ASTNode const& _other) const { return this == &_other; }

protected:
    /// Creates the record of type T on the first call; later calls return the same record.
    template<class T>
    T& initAnnotation() const
    {
        if (!m_annotation)
            m_annotation = std::make_unique<T>();
        return dynamic_cast<T&>(*m_annotation);
    }

private:
    uint64_t const m_id;
    mutable std::unique_ptr<ASTAnnotation> m_annotation;
    SourceLocation m_location;
};

/// A node that lives in a scope, set by declaration registration.
class Scopable
{
public:
    virtual ~Scopable() = default;

    /// The enclosing scope, null before registration.
    ASTNode const* scope() const { return m_scope; }
    void setScope(ASTNode const* _scope) { m_scope = _scope; }

    /// The source unit that contains this node, reached by following the scopes outwards.
    SourceUnit const& sourceUnit() const;
    /// The name under which the containing source unit was added to the compiler.
    std::string const& sourceUnitName() const;

private:
    ASTNode const* m_scope = nullptr;
};

/// A node that collects the local variables declared in its body, in registration order.
class VariableScope
{
public:
    virtual ~VariableScope() = default;

    void addLocalVariable(VariableDeclaration const& _localVariable) { m_localVariables.push_back(&_localVariable); }
    std::vector<VariableDeclaration const*> const& localVariables() const { return m_localVariables; }

private:
    std::vector<VariableDeclaration const*> m_localVariables;
};

/// A node that may carry a documentation comment.
class Documented
{
public:
    virtual ~Documented() = default;
    explicit Documented(ASTPointer<ASTString> const& _documentation)
        : m_documentation(_documentation)
    {
    }

    /// Null when the construct had no documentation comment.
    ASTPointer<ASTString> const& documentation() const { return m_documentation; }

protected:
    ASTPointer<ASTString> m_documentation;
};

/// A node that may be declared without an implementation.
class ImplementationOptional
{
public:
    virtual ~ImplementationOptional() = default;
    explicit ImplementationOptional(bool _implemented)
        : m_implemented(_implemented)
    {
    }

    bool isImplemented() const { return m_implemented; }

protected:
    bool m_implemented;
};

/// Anything that declares a name.
class Declaration : public ASTNode, public Scopable
{
public:
    /// Ordered: "visible in derived contracts" means at least `Internal`.
    enum class Visibility : int32_t
    {
        /// Nothing written.
        Default,
        Private,
        Internal,
        Public,
        External
    };

    static std::string visibilityToString(Declaration::Visibility _visibility);

    Declaration(SourceLocation const& _location, ASTPointer<ASTString> const& _name, Visibility _visibility = Visibility::Default)
        : ASTNode(_location)
        , m_name(_name)
        , m_visibility(_visibility)
    {
    }

    /// Empty for unnamed things such as the fallback function or an unnamed parameter.
    ASTString const& name() const { return *m_name; }
    /// The written visibility, or the default of the kind of declaration when none was written.
    Visibility visibility() const { return m_visibility == Visibility::Default ? defaultVisibility() : m_visibility; }
    bool noVisibilitySpecified() const { return m_visibility == Visibility::Default; }
    bool isPublic() const { return visibility() >= Visibility::Public; }
    bool isVisibleInDerivedContracts() const { return isVisibleInContract() && visibility() >= Visibility::Internal; }
    bool isVisibleAsLibraryMember() const { return visibility() >= Visibility::Internal; }
    /// "source:name".
    std::string fullyQualifiedName() const { return sourceUnitName() + ":" + name(); }

    virtual bool isVisibleInContract() const { return visibility() != Visibility::External; }
    virtual bool isLValue() const { return false; }
    virtual bool isPartOfExternalInterface() const { return false; }
    /// The type of the declared thing; null while the analysis has not determined it.
    virtual TypePointer type() const = 0;
    /// The internal or the external view of a declaration as a function; null when it has none.
    virtual FunctionTypePointer functionType(bool /*_internal*/) const { return {}; }
    virtual Visibility defaultVisibility() const { return Visibility::Public; }

    /// Where the type system keeps what it derived from this declaration; only the type system touches it.
    std::shared_ptr<DeclarationTypeCache>& typeCache() const { return m_typeCache; }

private:
    ASTPointer<ASTString> m_name;
    Visibility m_visibility;
    mutable std::shared_ptr<DeclarationTypeCache> m_typeCache;
};

} // namespace dev::corvel
