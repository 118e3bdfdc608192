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
/// compute it. Classes are never merged, and removed only by taking the store back to a checkpoint, so an Id, a
/// representative and an item address handed out before the checkpoint stay valid.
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
    /// The class of @a _item applied to @a _arguments when that expression is recorded, found as find finds it, but
    /// neither simplified nor added; c_noClass otherwise.
    Id lookUp(AssemblyItem const& _item, Ids const& _arguments = {}) const;

    /// Starts a record of what is added to the store from now on, which rollBack takes away again; a new checkpoint
    /// starts a new record.
    void checkpoint();
    /// Removes every class, expression and stored item added since the last checkpoint, and ends the record.
    void rollBack();
    /// The expressions added since the last checkpoint, in the order added, each with its class; valid until a
    /// rollback removes them.
    std::vector<Expression const*> const& expressionsSinceCheckpoint() const { return m_added; }
    /// Makes @a _class, whose representative pushes a constant, the class of @a _value instead, as if it had been
    /// made with that value; false, changing nothing, when the representative pushes no constant or an expression
    /// recorded already pushes @a _value. Only the representative changes: expressions simplified by the old value
    /// keep their classes, and the caller answers for them. Not while a checkpoint holds.
    bool replaceConstant(Id _class, u256 const& _value);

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

    /// The class that find gives for SUB of @a _a and @a _b (a comparison's question, without a location), when the
    /// recorded expressions alone tell it and find would add no class; c_noClass otherwise. Each store compares its
    /// place with every place known, and almost every such difference is a constant seen before: asking the rules
    /// again made the analysis of a long block cost the square of its length in rule matches and records.
    Id recordedDifference(Id _a, Id _b) const;
    /// The same for ISZERO of @a _c.
    Id recordedIsZero(Id _c) const;
    /// The class of the recorded expression of @a _instruction over one or two arguments, or c_noClass.
    Id lookUpOperation(corvel::Instruction _instruction, Id _a, Id _b = c_noClass) const;
    /// The class of the recorded push of @a _value, or c_noClass.
    Id lookUpConstant(u256 const& _value) const;
    /// Unrecorded answers are as good as recorded ones only when no record is being kept for a rollback, which lists
    /// what was recorded, and no constant was replaced or expression forced into a class, after which a record may
    /// hold an answer the rules do not give.
    bool answersFromRecords() const { return !m_checkpointHolds && !m_constantReplaced && !m_forcedEqual; }
    /// Records @a _expression unless an equal one is recorded, noting it for rollBack while a checkpoint holds.
    void record(Expression const& _expression);

    std::deque<Expression> m_representatives;
    /// Only looked up, never iterated: hashed.
    std::unordered_set<Expression, ExpressionHash> m_expressions;
    std::deque<AssemblyItem> m_storedItems;

    /// Since the last checkpoint: whether one holds, the sizes at it, and the expressions recorded after it.
    bool m_checkpointHolds = false;
    size_t m_classesAtCheckpoint = 0;
    size_t m_itemsAtCheckpoint = 0;
    std::vector<Expression const*> m_added;
    bool m_constantReplaced = false;
    bool m_forcedEqual = false;
    /// The probe of lookUpOperation, kept so that a look-up allocates nothing.
    mutable Expression m_probe;
    /// The last recorded difference of a sum's other operand and a place that recordedDifference looked up: one
    /// store compares its place with many sums of one base.
    mutable std::pair<Id, Id> m_lastInnerKey{c_noClass, c_noClass};
    mutable Id m_lastInner = c_noClass;
    /// The classes of the constants 0 and 1 once looked up; classes made without a checkpoint stay.
    mutable Id m_zero = c_noClass;
    mutable Id m_one = c_noClass;
};

} // namespace dev::zol
