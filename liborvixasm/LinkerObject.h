#pragma once

#include <libcore/Common.h>
#include <libcore/FixedHash.h>

#include <map>
#include <string>

namespace dev::zol
{

/// Bytecode with the 32-byte library identity slots that linking still has to fill.
struct LinkerObject
{
    bytes bytecode;
    /// Byte offset of each unfilled slot, with the name of its library.
    std::map<size_t, std::string> linkReferences;

    /// Appends `_other`'s bytes; its references move along with them.
    void append(LinkerObject const& _other);

    /// Fills the slot of every reference whose library `_libraryIdentities` names and drops those references.
    /// A slot to fill that does not lie wholly inside the bytecode raises AssemblyException; nothing is changed.
    void link(std::map<std::string, h256> const& _libraryIdentities);

    /// Lower-case hex in which the first 20 bytes of each unfilled slot read "__", the name cut or padded with
    /// '_' to 36 characters, and "__".
    std::string toHex() const;

    /// The identity for a reference: the full name, else the name after its first ':', else the name after
    /// its last ':'. Null when none is found.
    static h256 const* matchLibrary(std::string const& _name, std::map<std::string, h256> const& _libraryIdentities);
};

} // namespace dev::zol
