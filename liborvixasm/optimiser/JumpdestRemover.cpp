#include <liborvixasm/optimiser/JumpdestRemover.h>

#include <liborvixasm/Exceptions.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <limits>

using namespace dev;
using namespace dev::zol;

namespace
{
constexpr size_t c_ownSubId = std::numeric_limits<size_t>::max();
}

bool JumpdestRemover::optimise(std::set<size_t> const& _tagsReferencedFromOutside)
{
    std::set<size_t> references = referencedTags(m_items, c_ownSubId);
    references.insert(_tagsReferencedFromOutside.begin(), _tagsReferencedFromOutside.end());

    size_t const initialSize = m_items.size();
    auto const kept =
        std::remove_if(m_items.begin(), m_items.end(),
                       [&](AssemblyItem const& _item)
                       {
                           if (_item.type() != Tag)
                               return false;
                           auto const [subId, tag] = _item.splitForeignPushTag();
                           assertOrThrow(subId == c_ownSubId, OptimizerException, "Sub-assembly tag used as label.");
                           return !references.count(tag);
                       });
    m_items.erase(kept, m_items.end());
    return m_items.size() != initialSize;
}

std::set<size_t> JumpdestRemover::referencedTags(AssemblyItems const& _items, size_t _subId)
{
    std::set<size_t> tags;
    for (auto const& item : _items)
        if (item.type() == PushTag)
        {
            auto const [subId, tag] = item.splitForeignPushTag();
            if (subId == _subId)
                tags.insert(tag);
        }
    return tags;
}
