// The generator of random programs. Its definitions are in files by concern: types, functions and places in
// Generator.cpp, expressions in GeneratorExpressions.cpp, statements in GeneratorStatements.cpp.
#pragma once

#include <test/differential/Program.h>

#include <cstdint>
#include <functional>
#include <random>

namespace dev::test::differential
{

/// The kinds of statement the generator picks from, each with a weight.
enum class StatementChoice
{
    ValueDeclaration,
    ReferenceDeclaration,
    Effect,
    Copy,
    Push,
    Resize,
    Delete,
    Branch,
    Loop,
    LeaveLoop,
    Return,
    RequireOrCall,
    Tuple,
};

class ProgramGenerator
{
public:
    explicit ProgramGenerator(std::uint64_t _seed)
        : m_random(_seed)
    {
    }

    Program generate();

private:
    using Kind = Expression::Kind;

    static std::shared_ptr<Expression> node(Kind _kind, TypePtr _type, std::vector<ExpressionPtr> _operands = {},
                                            std::string _op = {});
    static ExpressionPtr literal(TypePtr _type, bigint _value, bool _bare);
    static std::shared_ptr<Statement> statement(Statement::Kind _kind, ExpressionPtr _expression = {});

    unsigned uniform(unsigned _n) { return unsigned(std::uniform_int_distribution<unsigned>(0, _n - 1)(m_random)); }
    bool chance(unsigned _percent) { return uniform(100) < _percent; }
    template<class T>
    T const& pick(std::vector<T> const& _items)
    {
        return _items.at(uniform(unsigned(_items.size())));
    }

    bigint randomBits(unsigned _bits);

    TypePtr integer();

    TypePtr fixedBytes() { return fixedBytesType(1 + uniform(32)); }

    TypePtr valueType();

    /// Signed amounts fail when negative, so most amounts are unsigned.
    TypePtr shiftAmountType();

    /// An integer type that converts implicitly to the given one, often the type itself.
    TypePtr narrowerThan(TypePtr const& _type);

    void addStruct(unsigned _index);

    TypePtr stateType();

    // Functions and scopes.

    struct Visible
    {
        Variable variable;
        TypePtr type;
        bool assignable = true;
    };

    Function& function() { return m_program.functions.back(); }
    Function const& function() const { return m_program.functions.back(); }

    unsigned addLocal(TypePtr _type);

    ExpressionPtr variable(Visible const& _visible) const;

    void addFunction(std::string _name, bool _entry);

    /// Indices into dynamic arrays are taken modulo the length, so the entry often starts by filling them.
    std::vector<StatementPtr> fillDynamicArrays();

    std::vector<TypePtr> randomValueTypes(unsigned _count);

    /// Most returned values are locals, converted, so that what the function computed is seen.
    StatementPtr returnStatement();

    // Places: variables and the fields and elements reached from them.

    std::vector<Visible> roots(bool _forWriting) const;

    /// Whether the place stays where it is while the program runs: it is not inside a dynamic array, whose
    /// elements a shrinking clears. Only such places are bound to storage pointers.
    static bool fixedPlace(Expression const& _place);

    /// Recent variables are picked more often, so that what one statement writes the next ones read.
    Visible const& pickRoot(std::vector<Visible> const& _candidates);

    TypePtr partType(Type const& _base, TypePtr const& _declared) const;

    ExpressionPtr index(ExpressionPtr const& _array, unsigned _depth);

    /// One step from a struct to a field or from an array to an element.
    ExpressionPtr descend(ExpressionPtr const& _base, unsigned _depth);

    /// A place of a value type that converts implicitly to `_want` (any value type when null), or null.
    ExpressionPtr valuePlace(TypePtr const& _want, bool _forWriting, unsigned _depth);

    /// A place of a reference type, optionally only one rooted in a state variable.
    ExpressionPtr referencePlace(bool _stateOnly, unsigned _depth);

    /// A place of the same shape as `_shape`, in storage or in memory as asked, or null.
    ExpressionPtr placeOfShape(Type const& _shape, bool _inStorage, unsigned _depth);

    ExpressionPtr placeWhere(std::function<bool(Type const&)> const& _accepts);

    // Expressions.

    ExpressionPtr bareLiteral(TypePtr const& _type, bool _nonZero = false);

    bigint literalValue(Type const& _type);

    static bigint wrapSigned(bigint const& _value, unsigned _bits);

    /// An expression of exactly this type.
    ExpressionPtr exact(TypePtr const& _type, unsigned _depth);

    static bool pure(Expression const& _expression);

    /// An expression whose type converts implicitly to `_want`. Now and then it repeats an earlier one of the
    /// function, which gives the optimiser common subexpressions to find, across stores that may change them.
    ExpressionPtr value(TypePtr const& _want, unsigned _depth);

    /// Whether every local the expression reads stays visible for the rest of the function.
    bool visibleThroughout(Expression const& _expression) const;

    ExpressionPtr freshValue(TypePtr const& _want, unsigned _depth);

    ExpressionPtr integerLeaf(TypePtr const& _want, unsigned _depth);

    ExpressionPtr arithmetic(TypePtr const& _want, unsigned _depth);

    /// A byte string of exactly this type: its bytes spell a number held in the model as that number.
    ExpressionPtr byteString(TypePtr const& _want, unsigned _depth);

    ExpressionPtr boolean(unsigned _depth);

    ExpressionPtr comparison(unsigned _depth);

    /// A call of an earlier helper whose result converts to `_want`, or null.
    ExpressionPtr helperCall(TypePtr const& _want, unsigned _depth);
    /// A call of the helper with arguments for its parameters, or null when no place fits a reference parameter.
    ExpressionPtr callOf(unsigned _callee, unsigned _depth);

    /// An assignment or an increment used for its value, whose type converts to `_want` (any when null).
    ExpressionPtr sideEffect(TypePtr const& _want, unsigned _depth);

    ExpressionPtr tupleAssignment();
    /// The results of a helper with several of them, assigned to places: (a, b) = g().
    ExpressionPtr resultsAssignment();

    // Statements.

    std::vector<StatementPtr> block(unsigned _depth);

    /// Locals and return values beyond this leave too little reach on the stack for the expressions.
    bool roomForLocal() { return function().locals.size() + function().returns.size() < 11; }

    StatementPtr anyStatement(unsigned _depth);
    StatementPtr statementOf(StatementChoice _choice, unsigned _depth);

    StatementPtr declaration(TypePtr const& _type, ExpressionPtr _initial, bool _assignable);

    StatementPtr valueDeclaration();

    /// A memory copy or alias, a new memory object, or a storage pointer.
    StatementPtr referenceDeclaration();

    /// An assignment of a whole struct or array: copied into storage, copied or shared in memory.
    StatementPtr copyStatement();

    StatementPtr pushStatement();

    /// Sets the length of a dynamic storage array: it grows with zeros and shrinks by clearing its end.
    StatementPtr resizeStatement();

    StatementPtr deleteStatement();

    StatementPtr loop(unsigned _depth);

    std::mt19937_64 m_random;
    Program m_program;
    std::vector<Visible> m_visible;
    /// Side-effect free expressions of the current function that read only state and parameters.
    std::vector<ExpressionPtr> m_earlier;
    unsigned m_loops = 0;
    unsigned m_budget = 0;
};

} // namespace dev::test::differential
