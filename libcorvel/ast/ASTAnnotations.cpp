#include <libcorvel/ast/ASTAnnotations.h>

#include <libplix/inlineasm/AsmData.h>

#include <tuple>

using namespace dev::corvel;

bool AsmIdentifierByPosition::operator()(assembly::Identifier const* _a, assembly::Identifier const* _b) const
{
    // Distinct identifiers of one block never share a place; the address only keeps the order strict.
    return std::make_tuple(_a->location.start, _a->location.end, _a) < std::make_tuple(_b->location.start, _b->location.end, _b);
}
