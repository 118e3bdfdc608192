#include <liborvixasm/Assembly.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <algorithm>
#include <limits>

namespace dev::zol
{

using corvel::Instruction;

namespace
{

size_t const c_unset = std::numeric_limits<size_t>::max();
size_t const c_noSubAssembly = std::numeric_limits<size_t>::max();

/// Writes the low `_width` bytes of `_value` big-endian at `_offset`.
template<class Value>
void writeAt(bytes& _code, size_t _offset, size_t _width, Value const& _value)
{
    toBigEndian(_value, bytesRef(_code.data() + _offset, _width));
}

/// Appends a push opcode for `_width` value bytes and the bytes of `_value`; returns the offset of the value.
template<class Value>
size_t appendPush(bytes& _code, size_t _width, Value const& _value)
{
    _code.push_back(static_cast<uint8_t>(0x5f + _width));
    size_t const offset = _code.size();
    _code.resize(offset + _width);
    writeAt(_code, offset, _width, _value);
    return offset;
}

/// Appends a PUSH32 of the first 32 bytes of `_text`, left-aligned and padded with zeros.
void appendPushString(bytes& _code, std::string const& _text)
{
    _code.push_back(static_cast<uint8_t>(Instruction::PUSH32));
    size_t const offset = _code.size();
    _code.resize(offset + 32);
    std::copy_n(_text.begin(), std::min<size_t>(32, _text.size()), _code.begin() + static_cast<ptrdiff_t>(offset));
}

/// An index that no table holds when the value does not fit into a size.
size_t toIndex(u256 const& _value)
{
    return _value < u256(c_unset) ? static_cast<size_t>(_value) : c_unset;
}

} // namespace

size_t Assembly::bytesRequired(size_t _subTagSize) const
{
    size_t dataSize = 1;
    for (auto const& entry : m_data)
        dataSize += entry.second.size();
    for (size_t tagSize = _subTagSize;; ++tagSize)
    {
        size_t const total = dataSize + zol::bytesRequired(m_items, tagSize);
        if (dev::bytesRequired(uint64_t(total)) <= tagSize)
            return total;
    }
}

LinkerObject const& Assembly::assemble() const
{
    if (!m_assembledObject.bytecode.empty())
        return m_assembledObject;

    // A sub-assembly's largest tag position serves as the first tag width to try. That widens the tag pushes
    // beyond what the code alone needs, and so makes room for the foreign tags, which are positions in the
    // sub-assembly's code.
    size_t subTagSize = 1;
    for (auto const& sub : m_subs)
    {
        sub->assemble();
        for (size_t position : sub->m_tagPositionsInBytecode)
            if (position != c_unset)
                subTagSize = std::max(subTagSize, position);
    }
    size_t const bytesRequiredForCode = bytesRequired(static_cast<uint32_t>(subTagSize));
    std::vector<size_t> tagPositions(m_usedTags, c_unset);
    size_t const bytesPerTag = dev::bytesRequired(uint64_t(bytesRequiredForCode));

    size_t bytesRequiredIncludingData = bytesRequiredForCode + m_auxiliaryData.size() + 1;
    for (auto const& sub : m_subs)
        bytesRequiredIncludingData += sub->assemble().bytecode.size();
    size_t const bytesPerDataRef = dev::bytesRequired(uint64_t(bytesRequiredIncludingData));

    LinkerObject result;
    bytes& code = result.bytecode;
    code.reserve(bytesRequiredIncludingData);

    /// Offset of the value bytes of each tag push, with its (sub-assembly index, tag).
    std::map<size_t, std::pair<size_t, size_t>> tagReferences;
    std::multimap<h256, size_t> dataReferences;
    std::multimap<size_t, size_t> subReferences;
    std::vector<size_t> sizeReferences;

    for (AssemblyItem const& item : m_items)
    {
        // The error tag points at the first item that is not itself a jump destination.
        if (item.type() != Tag && !tagPositions.empty() && tagPositions[0] == c_unset)
            tagPositions[0] = code.size();

        switch (item.type())
        {
        case Operation:
            code.push_back(static_cast<uint8_t>(item.instruction()));
            break;
        case Push:
            appendPush(code, std::max(1u, dev::bytesRequired(item.data())), item.data());
            break;
        case PushString:
            appendPushString(code, m_strings.at(h256(item.data())));
            break;
        case PushTag:
            tagReferences[appendPush(code, bytesPerTag, 0)] = item.splitForeignPushTag();
            break;
        case PushSub:
        {
            size_t const subId = toIndex(item.data());
            assertOrThrow(subId < m_subs.size(), AssemblyException, "Reference to non-existing sub-assembly.");
            subReferences.emplace(subId, appendPush(code, bytesPerDataRef, 0));
            break;
        }
        case PushSubSize:
        {
            size_t const size = m_subs.at(toIndex(item.data()))->assemble().bytecode.size();
            item.setPushedValue(size);
            appendPush(code, std::max(1u, dev::bytesRequired(uint64_t(size))), uint64_t(size));
            break;
        }
        case PushProgramSize:
            sizeReferences.push_back(appendPush(code, bytesPerDataRef, 0));
            break;
        case Tag:
        {
            assertOrThrow(item.data() != 0, AssemblyException, "Invalid tag position.");
            assertOrThrow(item.splitForeignPushTag().first == c_noSubAssembly, AssemblyException, "Foreign tag.");
            assertOrThrow(code.size() < 0xffffffff, AssemblyException, "Tag too large.");
            size_t& position = tagPositions.at(item.splitForeignPushTag().second);
            assertOrThrow(position == c_unset, AssemblyException, "Duplicate tag position.");
            position = code.size();
            code.push_back(static_cast<uint8_t>(Instruction::JUMPDEST));
            break;
        }
        case PushData:
        {
            h256 const key(item.data());
            assertOrThrow(m_data.count(key), AssemblyException, "Reference to non-existing data.");
            dataReferences.emplace(key, appendPush(code, bytesPerDataRef, 0));
            break;
        }
        case PushLibraryIdentity:
            result.linkReferences[appendPush(code, 32, 0)] = m_libraries.at(h256(item.data()));
            break;
        case PushDeployTimeIdentity:
            // Filled in by the deployment code of a library.
            appendPush(code, 32, 0);
            break;
        default:
            CORVEL_THROW(corvel::InvalidOpcode());
        }
    }

    if (!m_subs.empty() || !m_data.empty() || !m_auxiliaryData.empty())
        code.push_back(0);

    for (size_t subId = 0; subId < m_subs.size(); ++subId)
    {
        auto const [begin, end] = subReferences.equal_range(subId);
        if (begin == end)
            continue;
        for (auto it = begin; it != end; ++it)
            writeAt(code, it->second, bytesPerDataRef, uint64_t(code.size()));
        result.append(m_subs[subId]->assemble());
    }

    for (auto const& [offset, reference] : tagReferences)
    {
        auto const [subId, tag] = reference;
        assertOrThrow(subId == c_noSubAssembly || subId < m_subs.size(), AssemblyException, "Invalid sub id");
        std::vector<size_t> const& positions = subId == c_noSubAssembly ? tagPositions : m_subs[subId]->m_tagPositionsInBytecode;
        assertOrThrow(tag < positions.size(), AssemblyException, "Reference to non-existing tag.");
        size_t const position = positions[tag];
        assertOrThrow(position != c_unset, AssemblyException, "Reference to tag without position.");
        assertOrThrow(dev::bytesRequired(uint64_t(position)) <= bytesPerTag, AssemblyException,
                      "Tag too large for reserved space.");
        writeAt(code, offset, bytesPerTag, uint64_t(position));
    }

    for (auto const& [key, blob] : m_data)
    {
        auto const [begin, end] = dataReferences.equal_range(key);
        if (begin == end)
            continue;
        for (auto it = begin; it != end; ++it)
            writeAt(code, it->second, bytesPerDataRef, uint64_t(code.size()));
        code += blob;
    }

    code += m_auxiliaryData;

    for (size_t offset : sizeReferences)
        writeAt(code, offset, bytesPerDataRef, uint64_t(code.size()));

    // Only a complete result is cached, so a failed run is not mistaken for an assembled one later.
    m_tagPositionsInBytecode = std::move(tagPositions);
    m_assembledObject = std::move(result);
    return m_assembledObject;
}

} // namespace dev::zol
