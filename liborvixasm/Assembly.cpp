#include <liborvixasm/Assembly.h>

#include <libcore/Assertions.h>
#include <libcore/Keccak256.h>

namespace dev::zol
{

size_t Assembly::nextTagNumber()
{
    assertOrThrow(m_usedTags != 0xffffffff, AssemblyException, "");
    return m_usedTags++;
}

AssemblyItem Assembly::namedTag(std::string const& _name)
{
    assertOrThrow(!_name.empty(), AssemblyException, "Empty named tag.");
    auto const it = m_namedTags.find(_name);
    if (it != m_namedTags.end())
        return AssemblyItem(Tag, it->second);
    size_t const tag = nextTagNumber();
    m_namedTags[_name] = tag;
    return AssemblyItem(Tag, tag);
}

AssemblyItem Assembly::newData(bytes const& _data)
{
    h256 const key = keccak256(asString(_data));
    m_data[key] = _data;
    return AssemblyItem(PushData, u256(key));
}

AssemblyItem Assembly::newSub(std::shared_ptr<Assembly> const& _sub)
{
    m_subs.push_back(_sub);
    return AssemblyItem(PushSub, m_subs.size() - 1);
}

AssemblyItem Assembly::newPushLibraryIdentity(std::string const& _libraryName)
{
    h256 const key = keccak256(_libraryName);
    m_libraries[key] = _libraryName;
    return AssemblyItem(PushLibraryIdentity, u256(key));
}

AssemblyItem const& Assembly::append(AssemblyItem const& _item)
{
    assertOrThrow(m_deposit >= 0, AssemblyException, "Stack underflow.");
    m_deposit += _item.deposit();
    m_items.push_back(_item);
    if (m_items.back().location().isEmpty() && !m_currentSourceLocation.isEmpty())
        m_items.back().setLocation(m_currentSourceLocation);
    return m_items.back();
}

AssemblyItem Assembly::appendSubroutine(std::shared_ptr<Assembly> const& _assembly)
{
    AssemblyItem sub = newSub(_assembly);
    append(newPushSubSize(sub.data()));
    return sub;
}

AssemblyItem Assembly::appendJumpTo(AssemblyItem const& _pushTag, corvel::Instruction _jump)
{
    AssemblyItem result = append(_pushTag);
    append(AssemblyItem(_jump));
    return result;
}

void Assembly::append(Assembly const& _assembly)
{
    if (&_assembly == this)
    {
        // The items are read while they are appended to.
        append(Assembly(_assembly));
        return;
    }
    int const newDeposit = m_deposit + _assembly.m_deposit;
    for (AssemblyItem item : _assembly.m_items)
    {
        if (item.type() == Tag || item.type() == PushTag)
            item.setData(item.data() + m_usedTags);
        else if (item.type() == PushSub || item.type() == PushSubSize)
            item.setData(item.data() + m_subs.size());
        append(item);
    }
    m_deposit = newDeposit;
    m_usedTags += _assembly.m_usedTags;
    m_data.insert(_assembly.m_data.begin(), _assembly.m_data.end());
    m_strings.insert(_assembly.m_strings.begin(), _assembly.m_strings.end());
    m_libraries.insert(_assembly.m_libraries.begin(), _assembly.m_libraries.end());
    m_subs.insert(m_subs.end(), _assembly.m_subs.begin(), _assembly.m_subs.end());
}

void Assembly::append(Assembly const& _assembly, int _deposit)
{
    // Read before merging: merging an assembly into itself changes the deposit it reports.
    int const mergedDeposit = _assembly.m_deposit;
    assertOrThrow(_deposit <= mergedDeposit, corvel::InvalidDeposit, "");
    append(_assembly);
    for (; _deposit < mergedDeposit; ++_deposit)
        append(AssemblyItem(corvel::Instruction::POP));
}

void Assembly::setDeposit(int _deposit)
{
    m_deposit = _deposit;
    assertOrThrow(m_deposit >= 0, corvel::InvalidDeposit, "");
}

} // namespace dev::zol
