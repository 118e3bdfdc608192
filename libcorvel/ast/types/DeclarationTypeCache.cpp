/*
 * Hands out the type cache of a declaration, creating it on first request, so callers get no null.
 */
#include <libcorvel/ast/types/DeclarationTypeCache.h>

#include <libcorvel/ast/AST.h>

namespace dev::corvel
{

DeclarationTypeCache& typeCacheOf(Declaration const& _declaration)
{
    auto& cache = _declaration.typeCache();
    if (!cache)
        cache = std::make_shared<DeclarationTypeCache>();
    return *cache;
}

} // namespace dev::corvel
