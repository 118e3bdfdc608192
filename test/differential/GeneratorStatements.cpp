/*
 * Builds random statement trees for a generated program. A block draws statements until its own
 * count or the shared m_budget runs out, and each draw picks a kind by weight and tries again when
 * that kind has nothing to work on. Declarations add a local and enter it in m_visible, which
 * blocks and loops cut back to its earlier length when they end. m_loops holds the number of loops
 * around the current point and decides whether a jump or a further loop may be built.
 */
#include <test/differential/ProgramGenerator.h>

#include <array>

namespace dev::test::differential
{

namespace
{

// The weight is relative to the sum of all weights in the table, so entries can be added or
// changed without adjusting the others. The sum is 25 now, which gives a weight of 4 a share of 16
// percent of the draws.
struct WeightedChoice
{
    StatementChoice choice;
    unsigned weight;
    /// Whether the statement declares a local.
    bool declares;
};

// Loop is marked as declaring because its counter is a local too, in each of its forms.
constexpr std::array c_statements{
    WeightedChoice{StatementChoice::ValueDeclaration, 3, true},
    WeightedChoice{StatementChoice::ReferenceDeclaration, 3, true},
    WeightedChoice{StatementChoice::Effect, 4, false},
    WeightedChoice{StatementChoice::Copy, 4, false},
    WeightedChoice{StatementChoice::Push, 1, false},
    WeightedChoice{StatementChoice::Resize, 1, false},
    WeightedChoice{StatementChoice::Delete, 1, false},
    WeightedChoice{StatementChoice::Branch, 2, false},
    WeightedChoice{StatementChoice::Loop, 2, true},
    WeightedChoice{StatementChoice::LeaveLoop, 1, false},
    WeightedChoice{StatementChoice::Return, 1, false},
    WeightedChoice{StatementChoice::RequireOrCall, 1, false},
    WeightedChoice{StatementChoice::Tuple, 1, false},
};

} // namespace

// The result has one to four statements, fewer when the budget runs out and none when it is
// already spent.
std::vector<StatementPtr> ProgramGenerator::block(unsigned _depth)
{
    size_t const visible = m_visible.size();
    std::vector<StatementPtr> body;
    unsigned const count = 1 + uniform(4);
    for (unsigned i = 0; i < count && m_budget > 0; ++i)
    {
        // Paid before the statement is built, so that blocks nested in it already see the smaller
        // budget.
        --m_budget;
        body.push_back(anyStatement(_depth));
    }
    // Locals declared in this block go out of scope here. Only the list of visible names shrinks;
    // the locals stay registered with the function.
    m_visible.resize(visible);
    return body;
}

StatementPtr ProgramGenerator::anyStatement(unsigned _depth)
{
    unsigned total = 0;
    for (WeightedChoice const& entry : c_statements)
        total += entry.weight;
    // Repeats until a kind succeeds. It cannot get stuck for good: the require branch of
    // RequireOrCall needs no free local, no existing place and no remaining depth.
    for (;;)
    {
        unsigned ticket = uniform(total);
        WeightedChoice const* entry = c_statements.data();
        // Walks the table, taking off weights until the ticket falls inside an entry. Ticket 7
        // becomes 4, then 1 after the two declarations, and 1 is below 4, so it selects Effect.
        // The ticket must be below the total, or the walk would leave the table.
        for (; ticket >= entry->weight; ++entry)
            ticket -= entry->weight;
        // Tested before building, since declaration() adds its local without asking for room.
        if (entry->declares && !roomForLocal())
            continue;
        if (StatementPtr result = statementOf(entry->choice, _depth))
            return result;
    }
}

/// A statement of the chosen kind, or null when the program so far offers nothing for it.
StatementPtr ProgramGenerator::statementOf(StatementChoice _choice, unsigned _depth)
{
    // Puts a jump under a random condition, so that the statements after it in the same block can
    // still be reached.
    auto const guarded = [&](StatementPtr _statement)
    {
        auto branch = statement(Statement::Kind::If, boolean(2));
        branch->body = {std::move(_statement)};
        return branch;
    };
    switch (_choice)
    {
    case StatementChoice::ValueDeclaration:
        return valueDeclaration();
    case StatementChoice::ReferenceDeclaration:
        return referenceDeclaration();
    case StatementChoice::Effect:
        if (ExpressionPtr effect = sideEffect(nullptr, 3))
            return statement(Statement::Kind::Expression, effect);
        return nullptr;
    case StatementChoice::Copy:
        return copyStatement();
    case StatementChoice::Push:
        return pushStatement();
    case StatementChoice::Resize:
        return resizeStatement();
    case StatementChoice::Delete:
        return deleteStatement();
    case StatementChoice::Branch:
    {
        // Each nested block gets one level less. At zero the choice is refused, which also keeps
        // the unsigned subtraction below from wrapping.
        if (_depth == 0)
            return nullptr;
        auto branch = statement(Statement::Kind::If, boolean(3));
        branch->body = block(_depth - 1);
        if (chance(50))
            branch->otherwise = block(_depth - 1);
        return branch;
    }
    case StatementChoice::Loop:
        // At most two loops are nested, because loop() raises m_loops before it builds its body.
        return _depth > 0 && m_loops < 2 ? loop(_depth) : nullptr;
    case StatementChoice::LeaveLoop:
        return m_loops > 0 ? guarded(statement(chance(50) ? Statement::Kind::Break : Statement::Kind::Continue)) : nullptr;
    case StatementChoice::Return:
        // Outside loops a return is built only at depth 0 or 1, and even then for one draw in
        // four.
        return chance(25) && (m_loops > 0 || _depth < 2) ? guarded(returnStatement()) : nullptr;
    case StatementChoice::RequireOrCall:
        if (chance(15))
            return statement(Statement::Kind::Expression, node(Kind::Require, boolType(), {boolean(2)}));
        if (ExpressionPtr call = helperCall(valueType(), 2))
            return statement(Statement::Kind::Expression, call);
        return nullptr;
    case StatementChoice::Tuple:
        if (ExpressionPtr assignment = chance(40) ? resultsAssignment() : tupleAssignment())
            return statement(Statement::Kind::Expression, assignment);
        return nullptr;
    }
    return nullptr;
}

// Callers build the initial expression before this adds the local, so an initial value cannot
// refer to the variable it initializes.
StatementPtr ProgramGenerator::declaration(TypePtr const& _type, ExpressionPtr _initial, bool _assignable)
{
    auto result = statement(Statement::Kind::Declaration, std::move(_initial));
    result->local = addLocal(_type);
    m_visible.push_back({{Variable::Scope::Local, result->local}, _type, _assignable});
    return result;
}

StatementPtr ProgramGenerator::valueDeclaration()
{
    TypePtr const type = valueType();
    // Without an initial value a local keeps the value it had, zero at first or that of the previous iteration.
    return declaration(type, chance(90) ? value(type, 3) : nullptr, true);
}

StatementPtr ProgramGenerator::referenceDeclaration()
{
    if (chance(12))
    {
        TypePtr const element = valueType();
        unsigned const length = 1 + uniform(4);
        TypePtr const type = arrayType(element, length, Location::Memory);
        auto elements = node(Kind::InlineArray, type);
        for (unsigned i = 0; i < length; ++i)
            elements->operands.push_back(exact(element, 2));
        return declaration(type, elements, true);
    }
    // A new dynamic array has one to four zeroed elements, or none in about a tenth of the cases,
    // which lets empty arrays occur as well.
    if (chance(25))
    {
        TypePtr const element = valueType();
        TypePtr const type = arrayType(element, std::nullopt, Location::Memory);
        unsigned const length = chance(90) ? 1 + uniform(4) : 0;
        return declaration(type, node(Kind::NewArray, type, {literal(integerType(false, 256), length, true)}), true);
    }
    // The remaining forms start from an existing array or struct. Without one the result is null
    // and anyStatement draws again.
    ExpressionPtr const source = referencePlace(false, 2);
    if (!source)
        return nullptr;
    Type const& shape = *source->type;
    if (shape.kind == Type::Kind::Struct && chance(30))
    {
        // The construction below fills each field with a value expression, so a struct with an
        // array or struct among its fields is not built this way.
        bool valuesOnly = true;
        for (auto const& field : m_program.structs.at(shape.structIndex).fields)
            valuesOnly = valuesOnly && field.second->isValue();
        if (valuesOnly)
        {
            TypePtr const type = withLocation(source->type, Location::Memory);
            auto construction = node(Kind::StructConstruction, type);
            construction->index = shape.structIndex;
            for (auto const& field : m_program.structs.at(shape.structIndex).fields)
                construction->operands.push_back(value(field.second, 2));
            return declaration(type, construction, true);
        }
    }
    // A storage pointer is declared only on a source outside memory that passes fixedPlace, and it
    // gets an initial value every time. A memory local can go without one, as below, because it
    // starts out as a zeroed object.
    if (shape.location != Location::Memory && fixedPlace(*source) && chance(35))
        return declaration(withLocation(source->type, Location::StoragePointer), source, true);
    if (chance(10))
        return declaration(withLocation(source->type, Location::Memory), nullptr, true);
    return declaration(withLocation(source->type, Location::Memory), source, true);
}

StatementPtr ProgramGenerator::copyStatement()
{
    ExpressionPtr target = referencePlace(false, 2);
    if (!target)
        return nullptr;
    // A field or element in memory holds a reference of its own, which only another memory reference replaces.
    bool const memoryPart = target->kind != Kind::Variable && target->type->location == Location::Memory;
    // Arrays of structs are copied into storage only from storage.
    Type const& shape = *target->type;
    bool const structArray = shape.kind == Type::Kind::Array && shape.element->kind == Type::Kind::Struct;
    // Parts of memory objects take memory sources, while storage pointers and storage arrays of
    // structs take storage sources. For other targets a coin decides.
    bool const fromStorage = !memoryPart && (shape.location == Location::StoragePointer ||
                                             (structArray && shape.location == Location::Storage) || chance(50));
    ExpressionPtr source;
    // An array of values is copied into storage from any array whose elements convert to the target's and that
    // fits; the rest of the target is cleared.
    if (shape.location == Location::Storage && shape.kind == Type::Kind::Array && shape.element->isValue() && chance(50))
        source = placeWhere(
            [&](Type const& _type)
            {
                // A dynamic target accepts arrays of any length. A target of length 4 accepts a
                // fixed array of length 3, but neither one of length 5 nor a dynamic one, whose
                // length is not known in advance.
                return _type.kind == Type::Kind::Array && _type.element->isValue() &&
                       implicitlyConvertible(*_type.element, *shape.element) &&
                       (!shape.length || (_type.length && *_type.length <= *shape.length));
            });
    if (!source && shape.location == Location::Storage && shape.kind == Type::Kind::Array && shape.length &&
        shape.element->isValue() && chance(15))
    {
        // An inline array has at most six elements and never more than the target: one to three
        // for a target of length 3, one to six for length 10.
        unsigned const length = 1 + uniform(std::min(*shape.length, 6u));
        auto elements = node(Kind::InlineArray, arrayType(shape.element, length, Location::Memory));
        for (unsigned i = 0; i < length; ++i)
            elements->operands.push_back(exact(shape.element, 2));
        source = elements;
    }
    if (!source)
        source = placeOfShape(*target->type, fromStorage, 2);
    // A storage pointer can only be moved to a source that passes fixedPlace, the same rule as at
    // its declaration.
    if (!source || (shape.location == Location::StoragePointer && !fixedPlace(*source)))
        return nullptr;
    return statement(Statement::Kind::Expression, node(Kind::Assignment, target->type, {target, source}, "="));
}

StatementPtr ProgramGenerator::pushStatement()
{
    // Samples up to six places and keeps the dynamic arrays of values. The same array may be kept
    // more than once, which only makes it likelier to be picked.
    std::vector<ExpressionPtr> arrays;
    for (unsigned attempt = 0; attempt < 6; ++attempt)
        if (ExpressionPtr place = referencePlace(true, 1);
            place && place->type->kind == Type::Kind::Array && !place->type->length && place->type->element->isValue())
            arrays.push_back(place);
    if (arrays.empty())
        return nullptr;
    ExpressionPtr const array = pick(arrays);
    return statement(Statement::Kind::Expression,
                     node(Kind::Push, integerType(false, 256), {array, value(array->type->element, 2)}));
}

StatementPtr ProgramGenerator::resizeStatement()
{
    ExpressionPtr const array = placeWhere(
        [](Type const& _type) { return _type.kind == Type::Kind::Array && !_type.length && _type.location != Location::Memory; });
    if (!array)
        return nullptr;
    TypePtr const uint256 = integerType(false, 256);
    // New lengths stay below 7, or below 41 in a fifth of the cases. A computed length is taken
    // modulo the limit, since an arbitrary uint256 would be far too large to carry out.
    unsigned const limit = chance(20) ? 41 : 7;
    ExpressionPtr const length = chance(60)
                                     ? literal(uint256, uniform(limit), true)
                                     : node(Kind::Binary, uint256, {exact(uint256, 2), literal(uint256, limit, true)}, "%");
    return statement(Statement::Kind::Expression,
                     node(Kind::Assignment, uint256, {node(Kind::Length, uint256, {array}), length}, "="));
}

StatementPtr ProgramGenerator::deleteStatement()
{
    ExpressionPtr target = chance(50) ? referencePlace(true, 1) : valuePlace(nullptr, true, 1);
    if (!target)
        return nullptr;
    return statement(Statement::Kind::Expression, node(Kind::Delete, target->type, {target}));
}

StatementPtr ProgramGenerator::loop(unsigned _depth)
{
    // Raised before the body is built, so that it may contain break and continue, and lowered
    // again once the loop is complete.
    ++m_loops;
    size_t const visible = m_visible.size();
    auto result = std::make_shared<Statement>();
    unsigned const iterations = uniform(6);
    StatementPtr header;
    if (chance(50))
    {
        // The width runs from 8 to 256 bits in steps of 8. The bound is at most 5, so it fits even
        // the narrowest counter.
        TypePtr const counter = integerType(false, 8 * (1 + uniform(32)));
        result->kind = Statement::Kind::For;
        result->local = addLocal(counter);
        // Entered as not assignable: a body that wrote to the counter could keep the loop from
        // ending.
        Visible const visibleCounter{{Variable::Scope::Local, result->local}, counter, false};
        m_visible.push_back(visibleCounter);
        result->initial = literal(counter, 0, true);
        result->expression = node(Kind::Binary, boolType(), {variable(visibleCounter), literal(counter, iterations, true)}, "<");
        auto next = node(Kind::IncDec, counter, {variable(visibleCounter)}, "++");
        result->next = next;
        result->body = block(_depth - 1);
    }
    else
    {
        // The counter is declared before the loop and counted first in the body, so that a continue cannot skip it.
        TypePtr const counter = integerType(false, 256);
        header = declaration(counter, literal(counter, 0, true), false);
        Visible const visibleCounter = m_visible.back();
        result->kind = chance(50) ? Statement::Kind::While : Statement::Kind::DoWhile;
        result->expression = node(Kind::Binary, boolType(), {variable(visibleCounter), literal(counter, iterations, true)}, "<");
        auto increment = node(Kind::IncDec, counter, {variable(visibleCounter)}, "++");
        increment->prefix = chance(50);
        result->body = block(_depth - 1);
        // Counting first shifts what the body sees: with a bound of 3 a while body reads 1, 2 and
        // 3, where a for body reads 0, 1 and 2. A do-while body runs once even with a bound of 0.
        result->body.insert(result->body.begin(), statement(Statement::Kind::Expression, increment));
    }
    m_visible.resize(visible);
    --m_loops;
    // A for loop carries its counter itself. The other loops are returned in a block together with
    // the counter's declaration, so that the caller still gets a single statement.
    if (!header)
        return result;
    auto wrapper = statement(Statement::Kind::Block);
    wrapper->body = {header, result};
    return wrapper;
}

} // namespace dev::test::differential
