#include <libcorvel/outputs/SourceMaps.h>

#include <array>

namespace dev::corvel
{

namespace
{

char jumpTypeCharacter(zol::AssemblyItem::JumpType _type)
{
    switch (_type)
    {
    case zol::AssemblyItem::JumpType::IntoFunction:
        return 'i';
    case zol::AssemblyItem::JumpType::OutOfFunction:
        return 'o';
    case zol::AssemblyItem::JumpType::Ordinary:
        break;
    }
    return '-';
}

} // namespace

std::string computeSourceMapping(zol::AssemblyItems const& _items, std::map<std::string, unsigned> const& _sourceIndices)
{
    std::string text;
    std::array<int, 3> previous{-1, -1, -1};
    // No item has the zero character, so the first entry writes its jump type.
    char previousJump = '\0';
    // Items of one source share one name object, so the last lookup is reused while the pointer stays the same.
    std::string const* lastName = nullptr;
    int lastIndex = -1;

    for (zol::AssemblyItem const& item : _items)
    {
        if (!text.empty())
            text += ';';

        SourceLocation const& location = item.location();
        int sourceIndex = -1;
        if (location.sourceName)
        {
            if (location.sourceName.get() != lastName)
            {
                lastName = location.sourceName.get();
                auto const found = _sourceIndices.find(*lastName);
                lastIndex = found == _sourceIndices.end() ? -1 : int(found->second);
            }
            sourceIndex = lastIndex;
        }
        std::array<int, 3> const fields{
            location.start, location.start != -1 && location.end != -1 ? location.end - location.start : -1, sourceIndex};
        char const jump = jumpTypeCharacter(item.getJumpType());

        // Only the run of unchanged fields at the end is dropped.
        unsigned count = 4;
        if (jump == previousJump)
        {
            count = 3;
            while (count > 0 && fields[count - 1] == previous[count - 1])
                --count;
        }

        for (unsigned i = 0; i < count; ++i)
        {
            if (i > 0)
                text += ':';
            if (i == 3)
                text += jump;
            else if (fields[i] != previous[i])
                text += std::to_string(fields[i]);
        }

        previous = fields;
        previousJump = jump;
    }
    return text;
}

} // namespace dev::corvel
