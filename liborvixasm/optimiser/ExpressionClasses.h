#pragma once

#include <liborvixasm/AssemblyItem.h>

#include <libcore/Common.h>
#include <libcore/SourceLocation.h>

#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

namespace dev::zol
{

struct ExpressionTemplate;

/// The value-numbering store of the optimiser's symbolic execution: every value is a class of expressions known to
/// compute it. Classes are never merged or removed while the store lives, so an Id, a representative and an item
/// address handed out stay valid.
class ExpressionClasses
{
public:
    using Id = unsigned;
    using Ids = std::vector<Id>;
    static constexpr Id c_noClass = Id(-1);

    /// An item applied to argument classes; the first argument is the operand that was on top of the stack.
    struct Expression
    {
        Id id = c_noClass;
        AssemblyItem const* item = nullptr;
        Ids arguments;
        /// 0 for a value that may be computed at any time, else the position of the load, store or hash in the order
        /// of storage and memory operations.
        unsigned sequenceNumber = 0;

        /// Orders by item kind, then opcode or data, then arguments and sequence number; id, location and jump type
        /// take no part.
        bool operator<(Expression const& _other) const;
        /// Equality under the same key as operator<.
        bool operator==(Expression const& _other) const;
    };

    /// The class of @a _item applied to @a _arguments: an equal recorded expression's, the one the simplification rules
    /// reduce it to, or a new one. With @a _copyItem false the item must outlive the store.
    Id find(AssemblyItem const& _item, Ids const& _arguments = {}, bool _copyItem = true, unsigned _sequenceNumber = 0);
    /// Records the expression as a member of @a _class without simplifying it; the class's representative stays.
    void forceEqual(Id _class, AssemblyItem const& _item, Ids const& _arguments, bool _copyItem = true);
    /// A class with no known content.
    Id newClass(SourceLocation const& _location);

    bool knownZero(Id _c) const;
    /// True when the rules fold ISZERO of the class to 0; may add that ISZERO expression.
    bool knownNonZero(Id _c);
    /// The constant the class's representative pushes, or null.
    u256 const* knownConstant(Id _c) const;
    /// True when a - b is known not to be 0.
    bool knownToBeDifferent(Id _a, Id _b);
    /// True when a - b is a known constant outside [-31, 31], so that 32-byte words at a and b cannot overlap.
    bool knownToBeDifferentBy32(Id _a, Id _b);

    /// The address of a copy of @a _item owned by the store.
    AssemblyItem const* storeItem(AssemblyItem const& _item);
    Expression const& representative(Id _id) const { return m_representatives.at(_id); }
    size_t size() const { return m_representatives.size(); }

    /// The class's expression tree through representatives, for debugging.
    std::string fullDAGToString(Id _id) const;

    /// The class of a replacement built from a rule's result.
    Id rebuildExpression(ExpressionTemplate const& _template);

private:
    struct ExpressionHash
    {
        size_t operator()(Expression const& _expression) const;
    };

    /// The class that the simplification rules reduce @a _expression to, or c_noClass.
    Id tryToSimplify(Expression const& _expression);

    std::deque<Expression> m_representatives;
    /// Only looked up, never iterated: hashed.
    std::unordered_set<Expression, ExpressionHash> m_expressions;
    std::deque<AssemblyItem> m_storedItems;
};

} // namespace dev::zol
