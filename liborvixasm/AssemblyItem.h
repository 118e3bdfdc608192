#pragma once

#include <liborvixasm/Exceptions.h>
#include <liborvixasm/Instruction.h>

#include <libcore/Common.h>
#include <libcore/SourceLocation.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dev::zol
{

/// The values are fixed: algorithms test ranges of them.
enum AssemblyItemType : uint8_t
{
    UndefinedItem = 0,
    Operation = 1,
    Push = 2,
    /// A string of up to 32 bytes, left-aligned; the data is its key in the assembly's string table.
    PushString = 3,
    /// The data is a tag: the tag number in the low 64 bits, a sub-assembly's index plus one above them.
    PushTag = 4,
    /// The byte offset of a sub-assembly in the final bytecode.
    PushSub = 5,
    PushSubSize = 6,
    PushProgramSize = 7,
    /// A jump destination of this assembly; becomes JUMPDEST.
    Tag = 8,
    /// The offset of a data blob placed after the code; the data is its key.
    PushData = 9,
    /// A 32-byte slot filled by linking; the data is the key of the library name.
    PushLibraryIdentity = 10,
    /// A 32-byte slot filled with the contract's own identity when it is deployed.
    PushDeployTimeIdentity = 11
};

/// One element of an assembly. A value type that the optimiser copies a great deal, so the data is held inline.
class AssemblyItem
{
public:
    enum class JumpType : uint8_t
    {
        Ordinary,
        IntoFunction,
        OutOfFunction
    };

    AssemblyItem(u256 _push, SourceLocation _location = SourceLocation())
        : AssemblyItem(Push, std::move(_push), std::move(_location))
    {
    }
    AssemblyItem(corvel::Instruction _instruction, SourceLocation _location = SourceLocation())
        : m_type(Operation)
        , m_instruction(_instruction)
        , m_location(std::move(_location))
    {
    }
    /// For an Operation the low byte of `_data` is the opcode.
    AssemblyItem(AssemblyItemType _type, u256 _data = 0, SourceLocation _location = SourceLocation());

    AssemblyItemType type() const { return m_type; }
    /// Not for an Operation.
    u256 const& data() const;
    void setData(u256 const& _data);
    /// Only for an Operation.
    corvel::Instruction instruction() const;

    SourceLocation const& location() const { return m_location; }
    void setLocation(SourceLocation const& _location) { m_location = _location; }

    JumpType getJumpType() const { return m_jumpType; }
    void setJumpType(JumpType _jumpType) { m_jumpType = _jumpType; }
    /// "[in]", "[out]" or the empty text.
    std::string getJumpTypeAsString() const;

    /// The size of a sub-assembly that assembling pushed for this PushSubSize item, or null.
    u256 const* pushedValue() const { return m_pushedValue.get(); }
    void setPushedValue(u256 const& _value) const { m_pushedValue = std::make_shared<u256>(_value); }

    /// These five are for PushTag and Tag items only.
    AssemblyItem tag() const;
    AssemblyItem pushTag() const;
    /// (sub-assembly index, tag); the index is 2^64 - 1 for a tag of this assembly.
    std::pair<size_t, size_t> splitForeignPushTag() const;
    /// A sub-assembly index of 2^64 - 1 makes an own tag.
    void setPushTagSubIdAndTag(size_t _subId, size_t _tag);
    /// The PushTag of this tag inside sub-assembly `_subId`, as the parent pushes it.
    AssemblyItem toSubAssemblyTag(size_t _subId) const;

    /// Upper bound of the encoded size, with `_addressLength` bytes for tags and offsets.
    unsigned bytesRequired(unsigned _addressLength) const;
    int arguments() const;
    int returnValues() const;
    int deposit() const { return returnValues() - arguments(); }
    /// The text listing may fold the item into a nested call.
    bool canBeFunctional() const;

    /// Kind and opcode or data only: locations, jump types and pushed values are not compared.
    bool operator==(AssemblyItem const& _other) const
    {
        if (m_type != _other.m_type)
            return false;
        if (m_type == Operation)
            return m_instruction == _other.m_instruction;
        return m_data == _other.m_data;
    }
    bool operator!=(AssemblyItem const& _other) const { return !(*this == _other); }
    bool operator<(AssemblyItem const& _other) const
    {
        if (m_type != _other.m_type)
            return m_type < _other.m_type;
        if (m_type == Operation)
            return m_instruction < _other.m_instruction;
        return m_data < _other.m_data;
    }

    /// The item in the text listing.
    std::string toAssemblyText() const;

private:
    AssemblyItemType m_type;
    corvel::Instruction m_instruction = corvel::Instruction::STOP;
    JumpType m_jumpType = JumpType::Ordinary;
    /// Zero for an Operation.
    u256 m_data;
    SourceLocation m_location;
    /// Set while assembling, through read-only items; copies made before keep their own.
    mutable std::shared_ptr<u256 const> m_pushedValue;
};

using AssemblyItems = std::vector<AssemblyItem>;

size_t bytesRequired(AssemblyItems const& _items, size_t _addressLength);

/// The short debug form of an item.
std::ostream& operator<<(std::ostream& _out, AssemblyItem const& _item);

} // namespace dev::zol
