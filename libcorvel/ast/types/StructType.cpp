// Struct types: conversions, members, sizes, recursion and external use.

#include <libcorvel/ast/types/StructType.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/types/DeclarationTypeCache.h>
#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/IntegerType.h>
#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <libsource/Error.h>

#include <libcore/Assertions.h>

#include <unordered_set>
#include <utility>
#include <vector>

namespace dev::corvel
{

namespace
{

/// Structs may nest deeper than the stack of a recursive walk allows; the analysis reports chains beyond this depth
/// before it asks anything that walks them.
constexpr unsigned c_maxStructNesting = 1024;

/// Counts the struct definitions that the current query is inside of.
class NestingGuard
{
public:
    // Counts one more level or throws: 1024 live guards are allowed, the 1025th raises a type
    // error.
    NestingGuard()
    {
        if (++s_depth > c_maxStructNesting)
        {
            // A constructor that throws gets no destructor call, so the count is taken back here;
            // otherwise one rejected query would leave the depth raised for later ones.
            --s_depth;
            CORVEL_THROW(Error(Error::Type::TypeError) << errinfo_comment("Struct definitions are nested too deeply."));
        }
    }
    ~NestingGuard() { --s_depth; }
    // A copy would lower the counter a second time for a single increment.
    NestingGuard(NestingGuard const&) = delete;
    NestingGuard& operator=(NestingGuard const&) = delete;

private:
    // Shared by every guard, so walks of different kinds that call each other add up to one depth.
    static inline unsigned s_depth = 0;
};

/// The declared type of a member, null while the analysis has not resolved it.
TypePointer const& declaredType(ASTPointer<VariableDeclaration> const& _member)
{
    return _member->annotation().type;
}

/// The struct that a declared type holds in place, through arrays of any dimensions; null for other types.
StructDefinition const* innermostStruct(TypePointer _type)
{
    // Peels one array dimension per round, so S[3][] ends at S. A mapping is neither array nor
    // struct and gives null, which ends the search there.
    while (auto array = std::dynamic_pointer_cast<ArrayType const>(_type))
        _type = array->baseType();
    if (auto structType = std::dynamic_pointer_cast<StructType const>(_type))
        return &structType->structDefinition();
    return nullptr;
}

/// Depth-first search over the struct definitions that each definition holds through members and arrays, with an
/// explicit stack so that long chains cannot exhaust the machine stack. Every definition finished without reaching a
/// cycle is not recursive; when a cycle is found, every definition on the current path reaches it. The answers are
/// kept only when every member type on the way was resolved.
bool computeRecursive(StructDefinition const& _root)
{
    struct Frame
    {
        StructDefinition const* definition;
        // Advanced before the search goes down, so that the frame resumes at the following member
        // once the inner definition is finished.
        size_t nextMember = 0;
    };
    std::vector<Frame> path{{&_root}};
    std::unordered_set<StructDefinition const*> finished;
    // Holds the same definitions as path, for lookup without scanning it; the two must be pushed
    // and popped together.
    std::set<StructDefinition const*, ASTCompareByID> onPath{&_root};
    bool complete = true;
    bool cycle = false;

    while (!path.empty() && !cycle)
    {
        // Pushing onto path can move its frames, so this reference must not be read after the push
        // below.
        Frame& frame = path.back();
        auto const& members = frame.definition->members();
        if (frame.nextMember == members.size())
        {
            finished.insert(frame.definition);
            onPath.erase(frame.definition);
            path.pop_back();
            continue;
        }
        TypePointer const& type = declaredType(members[frame.nextMember++]);
        if (!type)
        {
            // The search goes on, since a cycle may still turn up through other members, but the
            // answer will not be cached.
            complete = false;
            continue;
        }
        StructDefinition const* inner = innermostStruct(type);
        if (!inner)
            continue;
        // With A holding B and B holding B[], the path is A, B when B turns up again: both are
        // recursive. A struct already known to be recursive ends the search the same way, and one
        // known not to be is passed over.
        if (onPath.count(inner))
            cycle = true;
        else if (auto const& known = typeCacheOf(*inner).recursive)
            cycle = *known;
        else if (!finished.count(inner))
        {
            onPath.insert(inner);
            path.push_back({inner});
        }
    }

    if (complete)
    {
        // The loop stops at the first cycle, so whatever finished earlier led to none. Without a
        // cycle the path is empty here and nothing is marked recursive.
        for (auto const* definition : finished)
            typeCacheOf(*definition).recursive = false;
        for (auto const& frame : path)
            typeCacheOf(*frame.definition).recursive = true;
    }
    return cycle;
}

} // namespace

StructType::StructType(StructDefinition const& _struct, DataLocation _location)
    : ReferenceType(_location)
    , m_struct(_struct)
{
}

std::string StructType::richIdentifier() const
{
    // The declaration id separates structs that share a name: S with id 12 starts as
    // t_struct(S)12.
    return "t_struct" + parenthesizeUserIdentifier(m_struct.name()) + std::to_string(m_struct.id()) + identifierLocationSuffix();
}

bool StructType::isImplicitlyConvertibleTo(Type const& _convertTo) const
{
    // The category is compared first because a dynamic_cast to a reference throws on a mismatch.
    if (_convertTo.category() != category())
        return false;
    auto const& target = dynamic_cast<StructType const&>(_convertTo);
    // Memory and call data reach storage only by copying into a storage reference.
    if (target.location() == DataLocation::Storage && location() != DataLocation::Storage && target.isPointer())
        return false;
    if (target.location() == DataLocation::CallData && location() != DataLocation::CallData)
        return false;
    // Structs match by declaration, not by shape: two definitions with equal members do not
    // convert.
    return &target.m_struct == &m_struct;
}

bool StructType::operator==(Type const& _other) const
{
    if (_other.category() != category())
        return false;
    auto const& other = dynamic_cast<StructType const&>(_other);
    return ReferenceType::operator==(other) && &other.m_struct == &m_struct;
}

bigint StructType::unlimitedCalldataEncodedSize(bool _padded) const
{
    // Storage objects list mappings that other locations leave out, so the two views are cached
    // separately.
    bool const inStorage = location() == DataLocation::Storage;
    auto& cache = typeCacheOf(m_struct);
    // A cached answer returns before the guard is made and so costs no nesting depth.
    if (auto it = cache.calldataSize.find({inStorage, _padded}); it != cache.calldataSize.end())
        return it->second;

    NestingGuard guard;
    bigint size = 0;
    for (auto const& member : members(nullptr))
    {
        // Only storage keeps members that cannot live outside it (mappings): such a struct has no static size.
        if (!member.type->canLiveOutsideStorage())
        {
            // Drops what was already added: a uint followed by a mapping gives 0, not 32.
            size = 0;
            break;
        }
        size += member.type->unlimitedCalldataEncodedSize(_padded);
    }
    cache.calldataSize[{inStorage, _padded}] = size;
    return size;
}

unsigned StructType::calldataEncodedSize(bool _padded) const
{
    bigint const size = unlimitedCalldataEncodedSize(_padded);
    // Checked on the unbounded number, because a sum of 2^32 would turn into 0 in the cast.
    if (size > std::numeric_limits<unsigned>::max())
        CORVEL_THROW(Error(Error::Type::TypeError) << errinfo_comment("Array is too large to be encoded."));
    return static_cast<unsigned>(size);
}

bool StructType::isDynamicallyEncoded() const
{
    // The loop below asks nested structs the same question, so recursion is ruled out before it
    // starts.
    internalAssert(!recursive(), "");
    auto& cache = typeCacheOf(m_struct);
    if (!cache.dynamicallyEncoded)
    {
        NestingGuard guard;
        bool dynamic = false;
        for (auto const& type : memoryMemberTypes())
        {
            TypePointer const external = type->interfaceType(false);
            internalAssert(external, "Parameter should have external type.");
            if (external->isDynamicallyEncoded())
            {
                dynamic = true;
                break;
            }
        }
        // One answer fits every location, since memoryMemberTypes looks only at the definition.
        cache.dynamicallyEncoded = dynamic;
    }
    return *cache.dynamicallyEncoded;
}

u256 StructType::storageSize() const
{
    bool const inStorage = location() == DataLocation::Storage;
    auto& cache = typeCacheOf(m_struct);
    if (auto it = cache.storageSize.find(inStorage); it != cache.storageSize.end())
        return it->second;
    NestingGuard guard;
    // Even a struct whose members need no slots takes one.
    u256 size = std::max<u256>(1, members(nullptr).storageSize());
    cache.storageSize[inStorage] = size;
    return size;
}

std::string StructType::toString(bool _short) const
{
    std::string text = "struct " + canonicalName();
    if (!_short)
        text += " " + stringForReferencePart();
    return text;
}

std::string StructType::canonicalName() const
{
    return m_struct.annotation().canonicalName;
}

std::string StructType::signatureInExternalFunction(bool _structsByName) const
{
    if (_structsByName)
        return canonicalName();
    // Nested structs are spelled out by their members in turn: a uint256 and an inner struct of
    // one bool give (uint256,(bool)). Members without an external form raise an internal error, so
    // interfaceType has to be asked beforehand.
    NestingGuard guard;
    std::string signature = "(";
    bool first = true;
    for (auto const& type : memoryMemberTypes())
    {
        internalAssert(type, "Parameter should have external type.");
        TypePointer const external = type->interfaceType(false);
        internalAssert(external, "");
        signature += (first ? "" : ",") + external->signatureInExternalFunction(false);
        first = false;
    }
    return signature + ")";
}

TypePointer StructType::encodingType() const
{
    // A storage struct is passed by its slot.
    if (location() == DataLocation::Storage)
        return TypeProvider::uint256();
    return shared_from_this();
}

TypePointer StructType::interfaceType(bool _inLibrary) const
{
    // Null covers recursive structs and members with no external form. Outside the library storage
    // case the answer is a memory pointer, even for a call-data struct.
    if (!canBeUsedExternally(_inLibrary))
        return nullptr;
    if (_inLibrary && location() == DataLocation::Storage)
        return shared_from_this();
    return copyForLocation(DataLocation::Memory, true);
}

bool StructType::canBeUsedExternally(bool _inLibrary) const
{
    // Comes before the recursion test because a library receives only the slot, whatever the
    // struct contains.
    if (_inLibrary && location() == DataLocation::Storage)
        return true;
    if (recursive())
        return false;
    auto& cache = typeCacheOf(m_struct);
    if (!cache.membersUsableExternally)
    {
        NestingGuard guard;
        bool usable = true;
        for (auto const& member : m_struct.members())
        {
            internalAssert(declaredType(member), "");
            // Members are asked with false even for a library, so the storage exception above
            // covers only the outer struct.
            if (!declaredType(member)->canBeUsedExternally(false))
            {
                usable = false;
                break;
            }
        }
        cache.membersUsableExternally = usable;
    }
    return *cache.membersUsableExternally;
}

std::unique_ptr<MemberList const>* StructType::sharedMembers(ContractDefinition const* _currentScope) const
{
    // Location n gives 2n, or 2n + 1 for a pointer, so no two combinations share a list.
    return sharedMemberSlot(m_struct, static_cast<unsigned>(location()) * 2 + (isPointer() ? 1 : 0), _currentScope);
}

MemberList::MemberMap StructType::nativeMembers(ContractDefinition const*) const
{
    MemberList::MemberMap members;
    members.reserve(m_struct.members().size());
    for (auto const& variable : m_struct.members())
    {
        TypePointer const& type = declaredType(variable);
        internalAssert(type, "");
        // A memory or call-data copy leaves out what only storage can hold.
        if (location() != DataLocation::Storage && !type->canLiveOutsideStorage())
            continue;
        members.emplace_back(variable->name(), copyForLocationIfReference(type), variable.get());
    }
    return members;
}

TypePointer StructType::copyForLocation(DataLocation _location, bool _isPointer) const
{
    auto copy = std::make_shared<StructType>(m_struct, _location);
    // The constructor does not take the pointer flag, so it is set before the copy is handed out.
    copy->m_isPointer = _isPointer;
    return copy;
}

u256 StructType::memorySize() const
{
    // Starts at zero. A uint, a mapping and a bool take 64 bytes: two words, with the mapping left
    // out.
    u256 size;
    for (auto const& type : memoryMemberTypes())
        size += type->memoryHeadSize();
    return size;
}

TypePointers StructType::memoryMemberTypes() const
{
    TypePointers types;
    for (auto const& variable : m_struct.members())
    {
        internalAssert(declaredType(variable), "");
        if (declaredType(variable)->canLiveOutsideStorage())
            types.push_back(declaredType(variable));
    }
    return types;
}

std::set<std::string> StructType::membersMissingInMemory() const
{
    std::set<std::string> missing;
    for (auto const& variable : m_struct.members())
    {
        internalAssert(declaredType(variable), "");
        if (!declaredType(variable)->canLiveOutsideStorage())
            missing.insert(variable->name());
    }
    return missing;
}

StorageSlotOffset const& StructType::storageOffsetsOfMember(std::string const& _name) const
{
    auto const* offset = members(nullptr).memberStorageOffset(_name);
    internalAssert(offset, "Storage offset of non-existing member requested.");
    return *offset;
}

u256 StructType::memoryOffsetOfMember(std::string const& _name) const
{
    auto& offsets = typeCacheOf(m_struct).memoryOffsets[location() == DataLocation::Storage];
    if (offsets.empty())
    {
        u256 offset;
        for (auto const& member : members(nullptr))
        {
            // Stored before the addition, so each member gets the sum of the heads before it: two
            // uints land at 0 and 32.
            offsets.emplace(member.name, offset);
            offset += member.type->memoryHeadSize();
        }
    }
    auto it = offsets.find(_name);
    internalAssert(it != offsets.end(), "Member not found in struct.");
    return it->second;
}

FunctionTypePointer StructType::constructorType() const
{
    TypePointers parameterTypes;
    std::vector<std::string> parameterNames;
    for (auto const& member : members(nullptr))
    {
        if (!member.type->canLiveOutsideStorage())
            continue;
        // Names and types are pushed in pairs, keeping both lists the same length and order.
        parameterNames.push_back(member.name);
        parameterTypes.push_back(copyForLocationIfReference(DataLocation::Memory, member.type));
    }
    return std::make_shared<FunctionType>(std::move(parameterTypes), TypePointers{copyForLocation(DataLocation::Memory, false)},
                                          std::move(parameterNames), std::vector<std::string>{}, FunctionType::Kind::Internal);
}

bool StructType::recursive() const
{
    // Holds nothing after a search that met an unresolved member, so the next call searches again.
    if (auto const& known = typeCacheOf(m_struct).recursive)
        return *known;
    return computeRecursive(m_struct);
}

} // namespace dev::corvel
