/*
 * Holds one element of an assembly as either an opcode or a kind with a 256-bit datum. The
 * constructor stores the value where the kind needs it, and the accessors throw when asked for the
 * other half. Tag items pack a sub-assembly index and a tag number into the datum;
 * setPushTagSubIdAndTag writes that encoding, and splitForeignPushTag reads it back for both text
 * outputs. The size, stack and text methods decide by kind, so a new kind has to be considered in
 * each of them.
 */
#include <liborvixasm/AssemblyItem.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <algorithm>
#include <ostream>

namespace dev::zol
{

using corvel::Instruction;

namespace
{

u256 const c_low64Bits = u256(std::numeric_limits<uint64_t>::max());
/// The sub-assembly index of an own tag.
size_t const c_noSubAssembly = std::numeric_limits<size_t>::max();

size_t low64(u256 const& _value)
{
    return static_cast<size_t>(_value & c_low64Bits);
}

bool isTagItem(AssemblyItemType _type)
{
    return _type == PushTag || _type == Tag;
}

} // namespace

AssemblyItem::AssemblyItem(AssemblyItemType _type, u256 _data, SourceLocation _location)
    : m_type(_type)
    , m_location(std::move(_location))
{
    // Only the low byte of the value survives for an opcode: 0x160 becomes 0x60. m_data then stays
    // zero.
    if (m_type == Operation)
        m_instruction = static_cast<Instruction>(static_cast<uint8_t>(_data & 0xff));
    else
        m_data = std::move(_data);
}

u256 const& AssemblyItem::data() const
{
    // The zero in an operation's m_data would look like a real datum to the caller, hence the
    // throw.
    assertOrThrow(m_type != Operation, ::dev::Exception, "");
    return m_data;
}

void AssemblyItem::setData(u256 const& _data)
{
    assertOrThrow(m_type != Operation, ::dev::Exception, "");
    m_data = _data;
}

Instruction AssemblyItem::instruction() const
{
    // Other kinds hold the default STOP here, which would pass for a real opcode.
    assertOrThrow(m_type == Operation, ::dev::Exception, "");
    return m_instruction;
}

std::string AssemblyItem::getJumpTypeAsString() const
{
    switch (m_jumpType)
    {
    case JumpType::IntoFunction:
        return "[in]";
    case JumpType::OutOfFunction:
        return "[out]";
    default:
        return "";
    }
}

AssemblyItem AssemblyItem::tag() const
{
    assertOrThrow(isTagItem(m_type), ::dev::Exception, "");
    // The new item gets neither the location nor the jump type of this one, but any sub-assembly
    // bits come along in the data.
    return AssemblyItem(Tag, m_data);
}

AssemblyItem AssemblyItem::pushTag() const
{
    assertOrThrow(isTagItem(m_type), ::dev::Exception, "");
    return AssemblyItem(PushTag, m_data);
}

std::pair<size_t, size_t> AssemblyItem::splitForeignPushTag() const
{
    assertOrThrow(isTagItem(m_type), ::dev::Exception, "");
    // With index 2 and tag 7 the data is 3 * 2^64 + 7, so the shift gives 3 and the subtraction 2.
    // An own tag shifts to 0, and 0 - 1 wraps round to all ones, whose low 64 bits equal
    // c_noSubAssembly.
    return {low64((m_data >> 64) - 1), low64(m_data)};
}

void AssemblyItem::setPushTagSubIdAndTag(size_t _subId, size_t _tag)
{
    assertOrThrow(isTagItem(m_type), ::dev::Exception, "");
    u256 data = _tag;
    // The index is stored plus one so that sub-assembly 0 differs from no sub-assembly: index 0
    // with tag 7 becomes 2^64 + 7, the own tag 7 stays plain 7.
    if (_subId != c_noSubAssembly)
        data |= (u256(_subId) + 1) << 64;
    m_data = data;
}

AssemblyItem AssemblyItem::toSubAssemblyTag(size_t _subId) const
{
    // The encoding has room for one index, and a second would silently replace the first. An
    // Operation passes this line with its zero data and is stopped by the next.
    assertOrThrow(m_data <= c_low64Bits, ::dev::Exception, "Tag already has subassembly set.");
    assertOrThrow(isTagItem(m_type), ::dev::Exception, "");
    AssemblyItem result = *this;
    result.m_type = PushTag;
    result.setPushTagSubIdAndTag(_subId, low64(m_data));
    return result;
}

unsigned AssemblyItem::bytesRequired(unsigned _addressLength) const
{
    switch (m_type)
    {
    case Operation:
    case Tag:
        return 1;
    case Push:
        // Zero still takes one value byte, so Push 0 counts 2 and Push 0x1234 counts 3. The dev::
        // is needed because the member of the same name hides the free function.
        return 1 + std::max(1u, dev::bytesRequired(m_data));
    case PushString:
    case PushLibraryIdentity:
    case PushDeployTimeIdentity:
        return 33;
    case PushTag:
    case PushSub:
    case PushData:
        return 1 + _addressLength;
    case PushSubSize:
    case PushProgramSize:
        // One opcode byte and at most four value bytes.
        return 5;
    default:
        CORVEL_THROW(corvel::InvalidOpcode());
    }
}

int AssemblyItem::arguments() const
{
    return m_type == Operation ? corvel::instructionInfo(m_instruction).args : 0;
}

int AssemblyItem::returnValues() const
{
    switch (m_type)
    {
    case Operation:
        return corvel::instructionInfo(m_instruction).ret;
    case UndefinedItem:
    case Tag:
        return 0;
    default:
        return 1;
    }
}

bool AssemblyItem::canBeFunctional() const
{
    switch (m_type)
    {
    case Operation:
        // These work on slots deeper in the stack: DUP2 counts 2 arguments and 3 results, which
        // call notation cannot show.
        return !corvel::isDupInstruction(m_instruction) && !corvel::isSwapInstruction(m_instruction);
    case UndefinedItem:
    case Tag:
        return false;
    default:
        return true;
    }
}

std::string AssemblyItem::toAssemblyText() const
{
    std::string text;
    switch (m_type)
    {
    case Operation:
        assertOrThrow(corvel::isValidInstruction(m_instruction), AssemblyException, "Invalid instruction.");
        text = toLowerAscii(corvel::instructionInfo(m_instruction).name);
        break;
    case Push:
        text = toHex(toCompactBigEndian(m_data, 1), 1, HexPrefix::AddPrefix);
        break;
    case PushString:
    case PushData:
        text = "data_" + toHex(m_data);
        break;
    case PushTag:
    {
        auto const [subId, tag] = splitForeignPushTag();
        // Index 2 and tag 7 give tag_2_7, while the own tag 7 gives tag_7, the name used in its
        // declaration.
        text = "tag_" + (subId == c_noSubAssembly ? "" : std::to_string(subId) + "_") + std::to_string(tag);
        break;
    }
    case PushSub:
        text = "dataOffset(sub_" + m_data.str() + ")";
        break;
    case PushSubSize:
        text = "dataSize(sub_" + m_data.str() + ")";
        break;
    case PushProgramSize:
        text = "bytecodeSize";
        break;
    case Tag:
        // Own tags reach 2^32 - 2; only a value with sub-assembly bits cannot be declared here.
        assertOrThrow(m_data <= c_low64Bits, AssemblyException, "Declaration of sub-assembly tag.");
        text = "tag_" + m_data.str() + ":";
        break;
    case PushLibraryIdentity:
        text = "linkerSymbol(\"" + toHex(m_data) + "\")";
        break;
    case PushDeployTimeIdentity:
        text = "deployTimeIdentity()";
        break;
    case UndefinedItem:
        assertOrThrow(false, AssemblyException, "Invalid assembly item.");
        break;
    default:
        CORVEL_THROW(corvel::InvalidOpcode());
    }
    if (m_jumpType == JumpType::IntoFunction)
        text += "\t// in";
    else if (m_jumpType == JumpType::OutOfFunction)
        text += "\t// out";
    return text;
}

size_t bytesRequired(AssemblyItems const& _items, size_t _addressLength)
{
    size_t size = 0;
    for (AssemblyItem const& item : _items)
        size += item.bytesRequired(static_cast<unsigned>(_addressLength));
    return size;
}

std::ostream& operator<<(std::ostream& _out, AssemblyItem const& _item)
{
    // Keys are cut to their low 32 bits, so two different keys can print alike.
    auto const lowHex32 = [](u256 const& _value) { return static_cast<uint32_t>(_value & 0xffffffff); };
    switch (_item.type())
    {
    case Operation:
        _out << " " << corvel::instructionInfo(_item.instruction()).name;
        if (_item.instruction() == Instruction::JUMP || _item.instruction() == Instruction::JUMPI)
            _out << "\t" << _item.getJumpTypeAsString();
        break;
    case Push:
        // The stream belongs to the caller, so base and letter case are put back for whatever is
        // printed next.
        _out << " PUSH " << std::hex << std::uppercase << _item.data() << std::nouppercase << std::dec;
        break;
    case PushString:
        _out << " PushString" << std::hex << lowHex32(_item.data()) << std::dec;
        break;
    case PushTag:
    {
        auto const [subId, tag] = _item.splitForeignPushTag();
        _out << " PushTag ";
        if (subId != c_noSubAssembly)
            _out << subId << ":";
        _out << tag;
        break;
    }
    case PushSub:
        _out << " PushSub " << std::hex << _item.data() << std::dec;
        break;
    case PushSubSize:
        _out << " PushSubSize " << std::hex << _item.data() << std::dec;
        break;
    case PushProgramSize:
        _out << " PushProgramSize";
        break;
    case Tag:
        _out << " Tag " << _item.data();
        break;
    case PushData:
        _out << " PushData " << std::hex << lowHex32(_item.data()) << std::dec;
        break;
    case PushLibraryIdentity:
    {
        std::string const hash = toHex(_item.data());
        // Shows the first and last eight digits; the subtraction needs a text at least that long.
        _out << " PushLibraryIdentity " << hash.substr(0, 8) << "..." << hash.substr(hash.size() - 8);
        break;
    }
    case PushDeployTimeIdentity:
        _out << " PushDeployTimeIdentity";
        break;
    case UndefinedItem:
        _out << " ???";
        break;
    default:
        CORVEL_THROW(corvel::InvalidOpcode());
    }
    return _out;
}

} // namespace dev::zol
