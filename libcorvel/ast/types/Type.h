#pragma once

#include <libcorvel/ast/types/MemberList.h>
#include <libcorvel/ast/types/TypesForward.h>

#include <libsource/Token.h>

#include <libcore/Common.h>

#include <boost/noncopyable.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace dev::corvel
{

/// Abstract base of every type of the language. A type never changes once built (beyond its caches) and is always
/// owned by a `TypePointer`, because many answers are the type itself. A null `TypePointer` means "no such type":
/// operator not applicable, no common type, no interface type, no member.
class Type : private boost::noncopyable, public std::enable_shared_from_this<Type>
{
public:
    enum class Category
    {
        Integer,
        RationalNumber,
        StringLiteral,
        Bool,
        FixedPoint,
        Array,
        FixedBytes,
        Contract,
        Struct,
        Function,
        Enum,
        Tuple,
        Mapping,
        TypeType,
        Modifier,
        Magic,
        Module,
        InaccessibleDynamic
    };

    virtual ~Type() = default;

    /// The type an elementary type-name token names.
    static TypePointer fromElementaryTypeName(ElementaryTypeNameToken const& _type);
    /// The type of a name as the built-in signatures write it: "uint", "bytes32", "string memory".
    static TypePointer fromElementaryTypeName(std::string const& _name);
    /// Null for a number literal that cannot be read and for tokens that are not literals.
    static TypePointer forLiteral(Literal const& _literal);
    /// The type both operands of a two-operand operation convert to; the first operand's mobile type wins.
    static TypePointer commonType(TypePointer const& _a, TypePointer const& _b);
    /// The library functions that using-for directives inside `_scope` attach to `_type`.
    static MemberList::MemberMap boundFunctions(Type const& _type, ContractDefinition const& _scope);
    /// Makes a rich identifier usable inside generated identifiers: "$" "," "(" ")" become "$$$" "_$_" "$_" "_$".
    static std::string escapeIdentifier(std::string const& _identifier);

    virtual Category category() const = 0;
    /// Unique per type, starts with "t_"; composite types enclose their parts in parentheses.
    virtual std::string richIdentifier() const = 0;
    /// The escaped rich identifier, computed once.
    std::string const& identifier() const;

    virtual bool isImplicitlyConvertibleTo(Type const& _other) const { return *this == _other; }
    virtual bool isExplicitlyConvertibleTo(Type const& _convertTo) const { return isImplicitlyConvertibleTo(_convertTo); }
    virtual TypePointer unaryOperatorResult(Token::Value) const { return {}; }
    /// This type is the left operand. The comparisons answer with the common type, every other operator with null.
    virtual TypePointer binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const;

    virtual bool operator==(Type const& _other) const { return category() == _other.category(); }
    bool operator!=(Type const& _other) const { return !(*this == _other); }

    /// Bytes in ABI data, extended to 32 when padded; 0 for types that are not encoded in place.
    virtual unsigned calldataEncodedSize(bool) const { return 0; }
    unsigned calldataEncodedSize() const { return calldataEncodedSize(true); }
    /// The ABI size without the 32-bit bound, for types whose size can grow with array lengths.
    virtual bigint unlimitedCalldataEncodedSize(bool _padded) const { return calldataEncodedSize(_padded); }
    virtual unsigned memoryHeadSize() const { return calldataEncodedSize(); }
    virtual bool isDynamicallySized() const { return false; }
    virtual bool isDynamicallyEncoded() const { return false; }
    /// Whole storage slots.
    virtual u256 storageSize() const { return 1; }
    /// Bytes taken inside one slot, which lets small values share a slot.
    virtual unsigned storageBytes() const { return 32; }
    virtual bool canBeStored() const { return true; }
    virtual bool canLiveOutsideStorage() const { return true; }
    virtual bool isValueType() const { return false; }
    /// 256-bit stack slots a value takes.
    virtual unsigned sizeOnStack() const { return 1; }
    virtual bool hasSimpleZeroValueInMemory() const { return true; }
    /// The type a value takes when nothing else asks for one; null when none fits.
    virtual TypePointer mobileType() const { return shared_from_this(); }
    virtual bool dataStoredIn(DataLocation) const { return false; }
    /// The type of the temporary that an assignment to `_targetType` needs.
    virtual TypePointer closestTemporaryType(TypePointer const& _targetType) const;

    /// The name shown to users; `_short` asks for the shorter form where a type has one.
    virtual std::string toString(bool _short) const = 0;
    std::string toString() const { return toString(false); }
    virtual std::string canonicalName() const { return toString(true); }
    virtual std::string signatureInExternalFunction(bool) const { return canonicalName(); }
    /// The machine word of a literal; an internal error for types without literals.
    virtual u256 literalValue(Literal const* _literal) const;

    /// The type values are ABI-encoded as; null when they cannot be.
    virtual TypePointer encodingType() const { return {}; }
    virtual TypePointer decodingType() const { return encodingType(); }
    /// The form in external function signatures; null when there is none.
    virtual TypePointer interfaceType(bool) const { return {}; }
    virtual bool canBeUsedExternally(bool _inLibrary) const { return !!interfaceType(_inLibrary); }

    /// The native members followed, for a scope, by the bound library functions. Built once per scope and type,
    /// whichever object of the type asks; without a scope once per object, except for the types that share their
    /// lists per declaration (see `sharedMembers`).
    MemberList const& members(ContractDefinition const* _currentScope) const;
    virtual MemberList::MemberMap nativeMembers(ContractDefinition const*) const { return {}; }
    TypePointer memberType(std::string const& _name, ContractDefinition const* _currentScope = nullptr) const
    {
        return members(_currentScope).memberType(_name);
    }

protected:
    /// Where the list of a scope is kept when this object does not own it. Types named after a declaration share
    /// their lists per declaration; every other list seen from a scope is kept with the scope, per rich identifier,
    /// because its bound functions hold the types of the library's parameters, among them the very objects that ask
    /// inside the library (`self.f()`). Null keeps the list with this object (lists of no scope, or of a scope whose
    /// using-for directives are not resolved yet).
    virtual std::unique_ptr<MemberList const>* sharedMembers(ContractDefinition const* _currentScope) const;
    /// The slot of the declaration's cache for a shared list. `_variant` tells apart whatever else the list depends
    /// on. Null while a using-for directive seen from the scope is unresolved, since the list could still change.
    static std::unique_ptr<MemberList const>* sharedMemberSlot(Declaration const& _declaration, unsigned _variant,
                                                               ContractDefinition const* _scope);

private:
    mutable std::map<ContractDefinition const*, std::unique_ptr<MemberList const>> m_members;
    mutable std::optional<std::string> m_identifier;
};

} // namespace dev::corvel
