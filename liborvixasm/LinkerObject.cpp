#include <liborvixasm/LinkerObject.h>

#include <liborvixasm/Exceptions.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <algorithm>

namespace dev::zol
{

void LinkerObject::append(LinkerObject const& _other)
{
    for (auto const& [offset, name] : _other.linkReferences)
        linkReferences[offset + bytecode.size()] = name;
    bytecode += _other.bytecode;
}

void LinkerObject::link(std::map<std::string, h256> const& _libraryIdentities)
{
    // A reference of a hand-made object may not fit; the bytes after the code are not ours to write, and a
    // failed link leaves the object as it was.
    for (auto const& [offset, name] : linkReferences)
        assertOrThrow(!matchLibrary(name, _libraryIdentities) ||
                          (offset <= bytecode.size() && bytecode.size() - offset >= h256::size),
                      AssemblyException, "Link reference outside the code.");
    std::map<size_t, std::string> unlinked;
    for (auto const& [offset, name] : linkReferences)
        if (h256 const* identity = matchLibrary(name, _libraryIdentities))
            std::copy(identity->data(), identity->data() + h256::size, bytecode.begin() + static_cast<ptrdiff_t>(offset));
        else
            unlinked[offset] = name;
    linkReferences = std::move(unlinked);
}

std::string LinkerObject::toHex() const
{
    std::string hex = dev::toHex(bytecode);
    for (auto const& [offset, name] : linkReferences)
    {
        // The placeholder covers the first 20 of the slot's 32 bytes.
        std::string placeholder = "__" + name.substr(0, 36);
        placeholder.resize(38, '_');
        placeholder += "__";
        hex.replace(2 * offset, placeholder.size(), placeholder);
    }
    return hex;
}

h256 const* LinkerObject::matchLibrary(std::string const& _name, std::map<std::string, h256> const& _libraryIdentities)
{
    auto const find = [&](std::string const& _key) -> h256 const*
    {
        auto const it = _libraryIdentities.find(_key);
        return it == _libraryIdentities.end() ? nullptr : &it->second;
    };
    if (h256 const* identity = find(_name))
        return identity;
    size_t const firstColon = _name.find(':');
    if (firstColon == std::string::npos)
        return nullptr;
    if (h256 const* identity = find(_name.substr(firstColon + 1)))
        return identity;
    // Source names may hold a colon themselves ("pkg:a.cvl:Lib"), so the plain name is what follows the last one.
    return find(_name.substr(_name.rfind(':') + 1));
}

} // namespace dev::zol
