/*
 * Implements the array type: conversions, sizes in each data location, textual names and the types
 * used at the external interface. Conversions first check kind and location through
 * locationAllows, then compare elements and lengths. Size calculations run in unbounded bigint and
 * are checked against a limit before being narrowed, so an oversized array ends in a type error
 * instead of a wrapped number. Byte arrays share the class but carry their own kind, which many
 * methods test before looking at the element type.
 */
#include <libcorvel/ast/Types.h>

#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <libsource/Error.h>

#include <libcore/Assertions.h>

#include <limits>
#include <vector>

using namespace dev;
using namespace dev::corvel;

namespace
{

// Held as a bigint so that comparisons with unbounded sizes lose nothing.
bigint const c_maxEncodedSize = std::numeric_limits<uint32_t>::max();

[[noreturn]] void throwTypeError(std::string const& _message)
{
    CORVEL_THROW(Error(Error::Type::TypeError) << errinfo_comment(_message));
}

/// `_outer` and the arrays nested in it as elements, from the outside in; the last one is a byte array or has an
/// element that is not an array. The names and identifiers are built from this list in one pass: recursing through
/// the elements would rebuild the text of every level below at each level, cubic in the depth over a tree.
std::vector<ArrayType const*> nestedArrays(ArrayType const& _outer)
{
    std::vector<ArrayType const*> arrays{&_outer};
    // A byte array ends the walk even though it has a base type. For X[3][] the list is the
    // dynamic array, then X[3].
    while (!arrays.back()->isByteArray())
    {
        auto const* element = dynamic_cast<ArrayType const*>(arrays.back()->baseType().get());
        if (!element)
            break;
        arrays.push_back(element);
    }
    return arrays;
}

} // namespace

// The length flag keeps its default of dynamic, so a byte array never has a static length.
ArrayType::ArrayType(DataLocation _location, bool _isString)
    : ReferenceType(_location)
    , m_arrayKind(_isString ? ArrayKind::String : ArrayKind::Bytes)
    , m_baseType(TypeProvider::fixedBytes(1))
{
}

// A reference element is copied into the array's own location, so nested arrays agree on where
// they live.
ArrayType::ArrayType(DataLocation _location, TypePointer const& _baseType)
    : ReferenceType(_location)
    , m_baseType(copyForLocationIfReference(_location, _baseType))
{
}

ArrayType::ArrayType(DataLocation _location, TypePointer const& _baseType, u256 const& _length)
    : ReferenceType(_location)
    , m_baseType(copyForLocationIfReference(_location, _baseType))
    , m_hasDynamicLength(false)
    , m_length(_length)
{
}

TypePointer const& ArrayType::baseType() const
{
    internalAssert(!!m_baseType, "");
    return m_baseType;
}

bool ArrayType::hasSameShape(ArrayType const& _other) const
{
    // Both elements are moved to one location first; otherwise memory and storage versions of the
    // same nested array would differ merely by where their elements live.
    if (*copyForLocationIfReference(m_location, m_baseType) != *copyForLocationIfReference(m_location, _other.m_baseType))
        return false;
    if (m_hasDynamicLength != _other.m_hasDynamicLength)
        return false;
    return m_hasDynamicLength || m_length == _other.m_length;
}

// A storage reference as target permits element conversion and a length change, whereas every
// other target needs an identical shape.
bool ArrayType::isImplicitlyConvertibleTo(Type const& _convertTo) const
{
    auto const* target = dynamic_cast<ArrayType const*>(&_convertTo);
    if (!target || !locationAllows(*target))
        return false;
    if (target->m_location == DataLocation::Storage && !target->m_isPointer)
    {
        // Assigning to a storage reference copies element by element.
        if (!m_baseType->isImplicitlyConvertibleTo(*target->m_baseType))
            return false;
        // A static target must be at least as long as a static source: X[3] fits into X[5], but
        // X[5] does not fit into X[3], and a dynamic source fits no static target.
        return target->m_hasDynamicLength || (!m_hasDynamicLength && target->m_length >= m_length);
    }
    return hasSameShape(*target);
}

bool ArrayType::isExplicitlyConvertibleTo(Type const& _convertTo) const
{
    auto const* target = dynamic_cast<ArrayType const*>(&_convertTo);
    if (!target)
        return false;
    // Lets bytes and string convert into each other within one location. It has to precede
    // locationAllows, which rejects differing kinds.
    if (target->m_location == m_location && isByteArray() && target->isByteArray())
        return true;
    // An explicit conversion copies nothing, so even into a storage reference the elements must be the same.
    return locationAllows(*target) && hasSameShape(*target);
}

bool ArrayType::locationAllows(ArrayType const& _target) const
{
    if (isByteArray() != _target.isByteArray() || isString() != _target.isString())
        return false;
    // A storage pointer can only refer to data already in storage, so memory and call data are
    // refused. A storage reference is accepted because assigning to it copies.
    if (_target.m_location == DataLocation::Storage && m_location != DataLocation::Storage && _target.m_isPointer)
        return false;
    // Nothing can be moved into call data; only an array already there matches.
    return _target.m_location != DataLocation::CallData || m_location == DataLocation::CallData;
}

bool ArrayType::operator==(Type const& _other) const
{
    auto const* other = dynamic_cast<ArrayType const*>(&_other);
    if (!other || !ReferenceType::operator==(*other))
        return false;
    if (other->isByteArray() != isByteArray() || other->isString() != isString() ||
        other->m_hasDynamicLength != m_hasDynamicLength)
        return false;
    if (*other->m_baseType != *m_baseType)
        return false;
    // Lengths matter only for static arrays, as both sides have the same dynamic flag by now.
    return m_hasDynamicLength || other->m_length == m_length;
}

bigint ArrayType::unlimitedCalldataEncodedSize(bool _padded) const
{
    // A dynamic array counts as one 32-byte word here, whatever its contents.
    if (m_hasDynamicLength)
        return 32;
    bigint size = bigint(m_length) * (isByteArray() ? bigint(1) : m_baseType->unlimitedCalldataEncodedSize(_padded));
    // Rounds up to whole words: 33 elements of one unpadded byte give (33 + 31) / 32 = 2 words, so
    // 64 bytes.
    return ((size + 31) / 32) * 32;
}

unsigned ArrayType::calldataEncodedSize(bool _padded) const
{
    bigint size = unlimitedCalldataEncodedSize(_padded);
    if (size > c_maxEncodedSize)
        throwTypeError("Array is too large to be encoded.");
    return static_cast<unsigned>(size);
}

// Gives the answer without throwing, unlike calldataEncodedSize. With 32-byte elements, 134217727
// still fit, while one more reaches 2^32 and fails.
bool ArrayType::validForCalldata() const
{
    return unlimitedCalldataEncodedSize(true) <= c_maxEncodedSize;
}

bool ArrayType::isDynamicallyEncoded() const
{
    // A static array is also dynamically encoded when its elements are, as with bytes[2].
    return m_hasDynamicLength || m_baseType->isDynamicallyEncoded();
}

// Counts slots, not bytes. A dynamic array occupies one slot in place.
u256 ArrayType::storageSize() const
{
    if (m_hasDynamicLength)
        return 1;
    bigint size;
    unsigned elementBytes = m_baseType->storageBytes();
    if (elementBytes == 0)
        size = 1;
    else if (elementBytes <= 31)
    {
        // Elements never straddle slots. With 12-byte elements two fit per slot, so three elements
        // need (3 + 2 - 1) / 2 = 2 slots.
        unsigned perSlot = 32 / elementBytes;
        size = (bigint(m_length) + perSlot - 1) / perSlot;
    }
    else
        size = bigint(m_length) * m_baseType->storageSize();
    // Must come before the conversion below, since u256 cannot hold 2^256 or more.
    if (size >= bigint(1) << 256)
        throwTypeError("Array too large for storage.");
    // An array of length zero still takes one slot.
    return std::max<u256>(1, u256(size));
}

u256 ArrayType::memorySize() const
{
    internalAssert(!m_hasDynamicLength, "");
    internalAssert(m_location == DataLocation::Memory, "");
    // The product is formed in bigint so the limit is tested on the true size.
    bigint size = bigint(m_length) * m_baseType->memoryHeadSize();
    if (size > c_maxEncodedSize)
        throwTypeError("Array is too large to be encoded.");
    return u256(size);
}

unsigned ArrayType::sizeOnStack() const
{
    return m_location == DataLocation::CallData && m_hasDynamicLength ? 2 : 1;
}

// Opens all brackets first, then closes them from the inside out. With X as the element's
// identifier, X[3][] becomes t_array(t_array(X)3 and )dyn, each closing part followed by that
// array's location suffix.
std::string ArrayType::richIdentifier() const
{
    std::vector<ArrayType const*> const arrays = nestedArrays(*this);
    ArrayType const& innermost = *arrays.back();
    bool const endsInByteArray = innermost.isByteArray();
    // A trailing byte array supplies its own name and gets no brackets.
    size_t const bracketed = arrays.size() - (endsInByteArray ? 1 : 0);
    std::string id;
    for (size_t i = 0; i < bracketed; ++i)
        id += "t_array(";
    if (endsInByteArray)
        id += (innermost.isString() ? "t_string" : "t_bytes") + innermost.identifierLocationSuffix();
    else
        id += innermost.m_baseType->richIdentifier();
    // The unsigned index is tested before it is decremented, so the loop ends cleanly at zero.
    for (size_t i = bracketed; i-- > 0;)
    {
        ArrayType const& array = *arrays[i];
        id += ")" + (array.m_hasDynamicLength ? std::string("dyn") : array.m_length.str()) + array.identifierLocationSuffix();
    }
    return id;
}

std::string ArrayType::toString(bool _short) const
{
    std::vector<ArrayType const*> const arrays = nestedArrays(*this);
    ArrayType const& innermost = *arrays.back();
    bool const endsInByteArray = innermost.isByteArray();
    size_t const bracketed = arrays.size() - (endsInByteArray ? 1 : 0);
    std::string name;
    if (endsInByteArray)
    {
        name = innermost.isString() ? "string" : "bytes";
        if (!_short)
            name += " " + innermost.stringForReferencePart();
    }
    else
        name = innermost.m_baseType->toString(_short);
    // Lengths are appended from the inside out, so the outermost array's brackets come last.
    for (size_t i = bracketed; i-- > 0;)
    {
        ArrayType const& array = *arrays[i];
        name += "[" + (array.m_hasDynamicLength ? std::string() : array.m_length.str()) + "]";
        if (!_short)
            name += " " + array.stringForReferencePart();
    }
    return name;
}

std::string ArrayType::canonicalName() const
{
    if (isString())
        return "string";
    if (isByteArray())
        return "bytes";
    return m_baseType->canonicalName() + "[" + (m_hasDynamicLength ? "" : m_length.str()) + "]";
}

std::string ArrayType::signatureInExternalFunction(bool _structsByName) const
{
    if (isByteArray())
        return canonicalName();
    internalAssert(!!m_baseType, "");
    return m_baseType->signatureInExternalFunction(_structsByName) + "[" + (m_hasDynamicLength ? "" : m_length.str()) + "]";
}

// A storage array is encoded as a single uint256; any other becomes a memory pointer type.
TypePointer ArrayType::encodingType() const
{
    if (m_location == DataLocation::Storage)
        return TypeProvider::uint256();
    return copyForLocation(DataLocation::Memory, true);
}

TypePointer ArrayType::decodingType() const
{
    if (m_location == DataLocation::Storage)
        return TypeProvider::uint256();
    return shared_from_this();
}

// Storage arrays pass unchanged only in libraries. Elsewhere the result is rebuilt in memory from
// the element's interface type.
TypePointer ArrayType::interfaceType(bool _inLibrary) const
{
    if (_inLibrary && m_location == DataLocation::Storage)
        return shared_from_this();
    if (isByteArray())
        return copyForLocation(DataLocation::Memory, true);
    TypePointer element = m_baseType->interfaceType(_inLibrary);
    // An element without an interface type leaves the whole array without one, reported as a null
    // pointer.
    if (!element)
        return {};
    if (m_hasDynamicLength)
        return std::make_shared<ArrayType>(DataLocation::Memory, element);
    return std::make_shared<ArrayType>(DataLocation::Memory, element, m_length);
}

bool ArrayType::canBeUsedExternally(bool _inLibrary) const
{
    if ((_inLibrary && m_location == DataLocation::Storage) || isByteArray())
        return true;
    return m_baseType->canBeUsedExternally(_inLibrary);
}

MemberList::MemberMap ArrayType::nativeMembers(ContractDefinition const*) const
{
    // A string exposes no members, not even length.
    if (isString())
        return {};
    MemberList::MemberMap members{{"length", TypeProvider::uint256()}};
    // Only dynamic storage arrays can grow, so push is withheld from static, memory and call-data
    // arrays.
    if (m_hasDynamicLength && m_location == DataLocation::Storage)
        members.emplace_back("push", std::make_shared<FunctionType>(
                                         TypePointers{m_baseType}, TypePointers{TypeProvider::uint256()},
                                         std::vector<std::string>{std::string()}, std::vector<std::string>{std::string()},
                                         isByteArray() ? FunctionType::Kind::ByteArrayPush : FunctionType::Kind::ArrayPush));
    return members;
}

TypePointer ArrayType::copyForLocation(DataLocation _location, bool _isPointer) const
{
    std::shared_ptr<ArrayType> copy;
    if (isByteArray())
        copy = std::make_shared<ArrayType>(_location, isString());
    else if (m_hasDynamicLength)
        copy = std::make_shared<ArrayType>(_location, m_baseType);
    else
        copy = std::make_shared<ArrayType>(_location, m_baseType, m_length);
    // Set afterwards because the constructors take no pointer flag.
    copy->m_isPointer = _isPointer;
    return copy;
}
