#pragma once

#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/Exceptions.h>
#include <liborvixasm/Instruction.h>
#include <liborvixasm/LinkerObject.h>
#include <liborvixasm/OrvixVersion.h>

#include <libcore/Common.h>
#include <libcore/FixedHash.h>
#include <libcore/SourceLocation.h>

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Json
{
class Value;
}

namespace dev::zol
{

/// Source name to source text, for the excerpts of the text listing.
using StringMap = std::map<std::string, std::string>;

/// The code of one contract (or of its runtime part) with the tables its symbolic items refer to.
class Assembly
{
public:
    struct OptimiserSettings
    {
        bool isCreation = false;
        bool runJumpdestRemover = false;
        bool runPeephole = false;
        bool runDeduplicate = false;
        bool runCSE = false;
        bool runConstantOptimiser = false;
        corvel::OrvixVersion orvixVersion;
        /// How often each instruction of runtime code is expected to run.
        size_t expectedExecutionsPerDeployment = 200;
    };

    /// Tags are numbered from 1; tag 0 is the error tag. None of these appends.
    AssemblyItem newTag() { return AssemblyItem(Tag, nextTagNumber()); }
    AssemblyItem newPushTag() { return AssemblyItem(PushTag, nextTagNumber()); }
    /// The same tag for every request with the same name.
    AssemblyItem namedTag(std::string const& _name);

    /// Stores the bytes under their hash and returns the PushData of it.
    AssemblyItem newData(bytes const& _data);
    /// Shares `_sub`, not a copy, and returns the PushSub of its index.
    AssemblyItem newSub(std::shared_ptr<Assembly> const& _sub);
    AssemblyItem newPushSubSize(u256 const& _subId) { return AssemblyItem(PushSubSize, _subId); }
    AssemblyItem newPushLibraryIdentity(std::string const& _libraryName);

    /// Bounds-checked.
    Assembly const& sub(size_t _subId) const { return *m_subs.at(_subId); }
    Assembly& sub(size_t _subId) { return *m_subs.at(_subId); }

    /// Raises "Stack underflow." when the deposit is already negative. An item without location takes the
    /// current one.
    AssemblyItem const& append(AssemblyItem const& _item);
    AssemblyItem const& append(bytes const& _data) { return append(newData(_data)); }
    Assembly& operator<<(AssemblyItem const& _item)
    {
        append(_item);
        return *this;
    }
    Assembly& operator<<(corvel::Instruction _instruction)
    {
        append(AssemblyItem(_instruction));
        return *this;
    }
    Assembly& operator<<(u256 const& _value)
    {
        append(AssemblyItem(_value));
        return *this;
    }

    /// Appends the PushSubSize of the new sub-assembly and returns its PushSub, not appended.
    AssemblyItem appendSubroutine(std::shared_ptr<Assembly> const& _assembly);
    void pushSubroutineSize(size_t _subId) { append(newPushSubSize(_subId)); }
    void pushSubroutineOffset(size_t _subId) { append(AssemblyItem(PushSub, _subId)); }
    void appendProgramSize() { append(AssemblyItem(PushProgramSize)); }
    void appendLibraryIdentity(std::string const& _libraryName) { append(newPushLibraryIdentity(_libraryName)); }

    /// Append the PushTag and the jump; return the PushTag, whose `tag()` the caller places where the jump lands.
    AssemblyItem appendJump() { return appendJumpTo(newPushTag(), corvel::Instruction::JUMP); }
    AssemblyItem appendJumpI() { return appendJumpTo(newPushTag(), corvel::Instruction::JUMPI); }
    AssemblyItem appendJump(AssemblyItem const& _tag) { return appendJumpTo(_tag.pushTag(), corvel::Instruction::JUMP); }
    AssemblyItem appendJumpI(AssemblyItem const& _tag) { return appendJumpTo(_tag.pushTag(), corvel::Instruction::JUMPI); }

    /// Bytes placed after all code, sub-assemblies and data.
    void appendAuxiliaryDataToEnd(bytes const& _data) { m_auxiliaryData += _data; }

    /// Puts the item first, leaving the deposit and the item's location alone.
    void injectStart(AssemblyItem const& _item) { m_items.insert(m_items.begin(), _item); }

    /// Merges `_assembly` in: its tags and sub-assembly references are shifted past ours.
    void append(Assembly const& _assembly);
    /// Merges `_assembly` and pops down to `_deposit`; InvalidDeposit when `_assembly` leaves less.
    void append(Assembly const& _assembly, int _deposit);

    AssemblyItems const& items() const { return m_items; }
    AssemblyItem const& back() const { return m_items.back(); }

    int deposit() const { return m_deposit; }
    /// Both store the value before they raise InvalidDeposit for a negative one.
    void setDeposit(int _deposit);
    void adjustDeposit(int _adjustment) { setDeposit(m_deposit + _adjustment); }

    void setSourceLocation(SourceLocation const& _location) { m_currentSourceLocation = _location; }

    /// Assembles once; later calls return the cached object while its bytecode is not empty.
    LinkerObject const& assemble() const;
    /// Estimate of the code size with the data blobs, for the smallest tag width from `_subTagSize` on that
    /// can address it.
    size_t bytesRequired(size_t _subTagSize) const;

    /// The text listing, sub-assemblies included.
    std::string assemblyString(StringMap const& _sourceCodes = StringMap()) const;
    std::ostream& assemblyStream(std::ostream& _out, std::string const& _prefix = "",
                                 StringMap const& _sourceCodes = StringMap()) const;
    /// The JSON listing; `_sourceCodes` is only handed on to the sub-assemblies.
    Json::Value assemblyJSON(StringMap const& _sourceCodes = StringMap()) const;

    static Json::Value createJsonValue(std::string const& _name, int _begin, int _end, std::string const& _value = "",
                                       std::string const& _jumpType = "");
    /// Upper-case digits without leading zeros and without prefix.
    static std::string toStringInHex(u256 const& _value);

    /// The optimiser: sub-assemblies first, as runtime code. Jump-destination removal and the peephole step run
    /// even when `_enable` is false.
    Assembly& optimise(bool _enable, corvel::OrvixVersion _version, bool _isCreation, size_t _runs);
    Assembly& optimise(OptimiserSettings const& _settings);

private:
    /// Optimises this assembly and its sub-assemblies; returns the tag replacements of this assembly's own
    /// items, which the parent applies to its pushes of them. `_tagsReferencedFromOutside` are the tags the
    /// parent pushes.
    std::map<u256, u256> optimiseInternal(OptimiserSettings const& _settings, std::set<size_t> _tagsReferencedFromOutside);

    size_t nextTagNumber();
    AssemblyItem appendJumpTo(AssemblyItem const& _pushTag, corvel::Instruction _jump);

    /// The next tag number to hand out.
    uint32_t m_usedTags = 1;
    std::map<std::string, size_t> m_namedTags;
    AssemblyItems m_items;
    std::map<h256, bytes> m_data;
    bytes m_auxiliaryData;
    std::vector<std::shared_ptr<Assembly>> m_subs;
    std::map<h256, std::string> m_strings;
    std::map<h256, std::string> m_libraries;

    mutable LinkerObject m_assembledObject;
    /// Byte offset of each tag in the assembled code, indexed by tag number; all bits set while unplaced.
    mutable std::vector<size_t> m_tagPositionsInBytecode;

    int m_deposit = 0;
    SourceLocation m_currentSourceLocation;
};

} // namespace dev::zol
