/*
 * Builds a random program in a fixed order: structs, state variables, helper functions, then the
 * entry function f. Each step adds to m_program and draws on what earlier steps put there, so a
 * struct contains only lower-numbered structs and a call reaches only earlier functions. Inside a
 * function, m_visible lists the usable variables; the methods that build places start from one of
 * them and step down through members and elements. Searches by random tries return null when they
 * find nothing, and callers must handle that.
 */
#include <test/differential/Generator.h>
#include <test/differential/ProgramGenerator.h>

namespace dev::test::differential
{

std::shared_ptr<Expression> ProgramGenerator::node(Kind _kind, TypePtr _type, std::vector<ExpressionPtr> _operands,
                                                   std::string _op)
{
    auto expression = std::make_shared<Expression>();
    expression->kind = _kind;
    expression->type = std::move(_type);
    expression->operands = std::move(_operands);
    expression->op = std::move(_op);
    return expression;
}

ExpressionPtr ProgramGenerator::literal(TypePtr _type, bigint _value, bool _bare)
{
    auto expression = std::make_shared<Expression>();
    expression->kind = Kind::Literal;
    expression->type = std::move(_type);
    expression->value = std::move(_value);
    expression->bare = _bare;
    return expression;
}

std::shared_ptr<Statement> ProgramGenerator::statement(Statement::Kind _kind, ExpressionPtr _expression)
{
    auto result = std::make_shared<Statement>();
    result->kind = _kind;
    result->expression = std::move(_expression);
    return result;
}

// The order matters: stateType needs a struct to choose from, helpers may take the type of a state
// variable, and f comes last so that it can call the helpers. The final move gives m_program away,
// so a generator serves for one program.
Program ProgramGenerator::generate()
{
    unsigned const structs = 1 + uniform(3);
    for (unsigned i = 0; i < structs; ++i)
        addStruct(i);
    unsigned const stateVariables = 2 + uniform(9);
    for (unsigned i = 0; i < stateVariables; ++i)
        m_program.state.push_back({"s" + std::to_string(i), stateType()});
    unsigned const helpers = uniform(3);
    for (unsigned i = 0; i < helpers; ++i)
        addFunction("g" + std::to_string(i), false);
    addFunction("f", true);
    return std::move(m_program);
}

// Joins 32-bit draws until there are enough and keeps the low _bits bits. For 40 bits it draws
// twice, and the modulo by 2^40 drops the upper 24 of the 64 bits.
bigint ProgramGenerator::randomBits(unsigned _bits)
{
    bigint value;
    for (unsigned i = 0; i < _bits; i += 32)
        value = (value << 32) | bigint(std::uint32_t(m_random()));
    return value % (bigint(1) << _bits);
}

TypePtr ProgramGenerator::integer()
{
    static std::vector<unsigned> const c_widths{8, 16, 32, 64, 128, 256};
    unsigned const bits = chance(50) ? pick(c_widths) : 8 * (1 + uniform(32));
    return integerType(chance(50), bits);
}

TypePtr ProgramGenerator::valueType()
{
    unsigned const kind = uniform(100);
    return kind < 12 ? boolType() : kind < 22 ? fixedBytes() : integer();
}

TypePtr ProgramGenerator::shiftAmountType()
{
    TypePtr const type = integer();
    return chance(75) ? integerType(false, type->bits) : type;
}

// Returns _type or a narrower integer type whose values all fit in it. For int32 the narrower
// widths are 8, 16 and 24 bits, and uint24 is allowed because its largest value fits in int32. An
// unsigned type does not yield a signed one, whose negative values would not fit.
TypePtr ProgramGenerator::narrowerThan(TypePtr const& _type)
{
    // An 8-bit type has to leave here, because the draw below would be uniform(0).
    if (chance(60) || _type->bits == 8)
        return _type;
    unsigned const bits = 8 * (1 + uniform(_type->bits / 8 - 1));
    if (_type->isSigned && chance(50) && bits < _type->bits)
        return integerType(false, bits);
    return integerType(_type->isSigned, bits);
}

// Fields refer only to structs with a smaller index, so no struct contains itself and a walk down
// through members ends. S0 has no smaller index, so its draws from 10 to 17 fall through to the
// dynamic array.
void ProgramGenerator::addStruct(unsigned _index)
{
    StructDefinition definition{"S" + std::to_string(_index), {}};
    unsigned const fields = 1 + uniform(5);
    for (unsigned i = 0; i < fields; ++i)
    {
        TypePtr type = valueType();
        unsigned const shape = uniform(100);
        if (shape < 10)
            type = arrayType(valueType(), 1 + uniform(4), Location::Storage);
        else if (shape < 18 && _index > 0)
            type = structType(uniform(_index), Location::Storage);
        else if (shape < 24)
            type = arrayType(valueType(), std::nullopt, Location::Storage);
        definition.fields.emplace_back("m" + std::to_string(i), type);
    }
    m_program.structs.push_back(definition);
}

TypePtr ProgramGenerator::stateType()
{
    switch (uniform(8))
    {
    case 0:
    case 1:
        return structType(uniform(unsigned(m_program.structs.size())), Location::Storage);
    case 2:
        if (chance(20))
            return arrayType(arrayType(valueType(), 1 + uniform(3), Location::Storage), 1 + uniform(3), Location::Storage);
        // Now and then long enough to fill several slots with packed elements.
        return arrayType(valueType(), chance(15) ? 1 + uniform(40) : 1 + uniform(6), Location::Storage);
    case 3:
        return arrayType(structType(uniform(unsigned(m_program.structs.size())), Location::Storage), 1 + uniform(3),
                         Location::Storage);
    case 4:
        if (chance(25))
            return arrayType(structType(uniform(unsigned(m_program.structs.size())), Location::Storage), std::nullopt,
                             Location::Storage);
        if (chance(15))
            return arrayType(arrayType(valueType(), 1 + uniform(3), Location::Storage), std::nullopt, Location::Storage);
        return arrayType(valueType(), std::nullopt, Location::Storage);
    default:
        return valueType();
    }
}

// Returns the position in locals. Since addFunction adds the parameters first, they take the
// lowest positions, on which callOf and visibleThroughout rely.
unsigned ProgramGenerator::addLocal(TypePtr _type)
{
    function().locals.push_back({"v" + std::to_string(function().locals.size()), std::move(_type)});
    return unsigned(function().locals.size() - 1);
}

ExpressionPtr ProgramGenerator::variable(Visible const& _visible) const
{
    auto expression = std::make_shared<Expression>();
    expression->kind = Kind::Variable;
    expression->type = _visible.type;
    expression->variable = _visible.variable;
    return expression;
}

// Sets up scope, signature and body in that order. m_visible receives state variables, then
// parameters, then named return variables, and pickRoot favours its end. m_earlier is cleared
// because its expressions may use parameters of the previous function.
void ProgramGenerator::addFunction(std::string _name, bool _entry)
{
    // The entry must exist first: helperCall and resultsAssignment take the last function as the
    // one being written and offer only those before it, which rules out recursion.
    m_program.functions.push_back({std::move(_name), 0, {}, {}, false, {}});
    m_visible.clear();
    m_earlier.clear();
    for (unsigned i = 0; i < m_program.state.size(); ++i)
        m_visible.push_back({{Variable::Scope::State, i}, m_program.state[i].type, true});
    std::vector<TypePtr> parameters =
        _entry ? std::vector<TypePtr>{integerType(false, 256), integerType(true, 256), integerType(false, 256)}
               : randomValueTypes(uniform(3));
    // Helpers may take a memory reference, which they share with the caller, or a storage pointer.
    if (!_entry && chance(40))
    {
        // Using the type of an existing state variable gives callOf a chance to find an argument
        // of the same shape.
        TypePtr const state = pick(m_program.state).type;
        if (!state->isValue())
            parameters.push_back(withLocation(state, chance(50) ? Location::Memory : Location::StoragePointer));
    }
    for (TypePtr const& parameter : parameters)
        m_visible.push_back({{Variable::Scope::Local, addLocal(parameter)}, parameter, true});
    function().parameters = unsigned(parameters.size());
    function().returns = randomValueTypes(_entry ? 1 + uniform(6) : chance(70) ? 1 : 2);
    // A helper may name its return variables, assign them and end without a return or with a bare one.
    function().namedReturns = !_entry && chance(40);
    if (function().namedReturns)
        for (TypePtr const& type : function().returns)
            m_visible.push_back({{Variable::Scope::Local, addLocal(type)}, type, true});
    m_budget = _entry ? 10 + uniform(25) : 2 + uniform(8);
    std::vector<StatementPtr> body;
    if (_entry)
        body = fillDynamicArrays();
    for (unsigned blocks = _entry ? 1 + uniform(3) : 1; blocks > 0; --blocks)
        for (StatementPtr& statement : block(3))
            body.push_back(std::move(statement));
    // Without named return variables the body needs a return to supply the results; with them it
    // may simply run off the end.
    if (!function().namedReturns || chance(50))
        body.push_back(returnStatement());
    function().body = std::move(body);
}

// Dynamic storage arrays start empty, so indexing them would fail the call. Most state variables
// of such a type therefore get elements at the start of f; dynamic arrays inside structs are left
// alone.
std::vector<StatementPtr> ProgramGenerator::fillDynamicArrays()
{
    std::vector<StatementPtr> body;
    TypePtr const uint256 = integerType(false, 256);
    for (unsigned i = 0; i < m_program.state.size(); ++i)
    {
        Type const& type = *m_program.state[i].type;
        if (type.kind != Type::Kind::Array || type.length || !chance(85))
            continue;
        ExpressionPtr const array = variable({{Variable::Scope::State, i}, m_program.state[i].type, true});
        if (!type.element->isValue())
            body.push_back(statement(Statement::Kind::Expression,
                                     node(Kind::Assignment, uint256,
                                          {node(Kind::Length, uint256, {array}), literal(uint256, 1 + uniform(3), true)}, "=")));
        else
            for (unsigned pushes = 1 + uniform(2); pushes > 0; --pushes)
                body.push_back(
                    statement(Statement::Kind::Expression, node(Kind::Push, uint256, {array, value(type.element, 1)})));
    }
    return body;
}

std::vector<TypePtr> ProgramGenerator::randomValueTypes(unsigned _count)
{
    std::vector<TypePtr> types;
    for (unsigned i = 0; i < _count; ++i)
        types.push_back(valueType());
    return types;
}

// For each result, usually picks a visible local, parameters included: one of the same shape is
// returned directly, and another is converted unless either type is bool. Otherwise a new
// expression is drawn.
StatementPtr ProgramGenerator::returnStatement()
{
    std::vector<Visible> locals;
    for (Visible const& visible : m_visible)
        if (visible.variable.scope == Variable::Scope::Local && visible.type->isValue())
            locals.push_back(visible);
    auto result = statement(Statement::Kind::Return);
    if (function().namedReturns && chance(40))
        return result;
    for (TypePtr const& type : function().returns)
    {
        Visible const* local = locals.empty() || chance(30) ? nullptr : &pick(locals);
        bool const convertible = local && type->kind != Type::Kind::Bool && local->type->kind != Type::Kind::Bool;
        if (local && sameShape(*local->type, *type))
            result->values.push_back(variable(*local));
        else if (convertible)
            result->values.push_back(node(Kind::Conversion, type, {variable(*local)}));
        else
            result->values.push_back(value(type, 3));
    }
    return result;
}

// When writing, a value variable must be assignable, but a struct or array that is not assignable
// stays, because its members and elements can still be written.
std::vector<ProgramGenerator::Visible> ProgramGenerator::roots(bool _forWriting) const
{
    std::vector<Visible> result;
    for (Visible const& visible : m_visible)
        if (visible.assignable || !_forWriting || !visible.type->isValue())
            result.push_back(visible);
    return result;
}

// Follows operands[0], the base of each access, to the root variable and fails at an index into a
// dynamic array. If s0 has length 3, s0[1].m0 is fixed; if s0 is dynamic, it is not.
bool ProgramGenerator::fixedPlace(Expression const& _place)
{
    for (Expression const* part = &_place; !part->operands.empty(); part = part->operands[0].get())
        if (part->kind == Kind::Index && !part->operands[0]->type->length)
            return false;
    return true;
}

// _candidates must not be empty. Half of the picks come from the last three entries, the newest
// variables: with ten candidates, index 7, 8 or 9.
ProgramGenerator::Visible const& ProgramGenerator::pickRoot(std::vector<Visible> const& _candidates)
{
    size_t const recent = std::min<size_t>(3, _candidates.size());
    if (chance(50))
        return _candidates[_candidates.size() - 1 - uniform(unsigned(recent))];
    return pick(_candidates);
}

// Members and elements are declared with a storage location, so a part of a memory value must be
// moved to memory here.
TypePtr ProgramGenerator::partType(Type const& _base, TypePtr const& _declared) const
{
    return withLocation(_declared, _base.location == Location::Memory ? Location::Memory : Location::Storage);
}

ExpressionPtr ProgramGenerator::index(ExpressionPtr const& _array, unsigned _depth)
{
    Type const& type = *_array->type;
    TypePtr const uint256 = integerType(false, 256);
    if (type.length)
    {
        unsigned const length = *type.length;
        // Depth 0 must end in a literal, since the code below passes on _depth - 1, which would
        // wrap around.
        if (chance(75) || _depth == 0)
            return literal(uint256, uniform(length), true);
        // A constant index out of range is refused by the compiler; one that is known only at run time
        // makes the call fail, now and then.
        TypePtr const counter = integerType(false, 8 * (1 + uniform(32)));
        // For length 4 the modulus is usually 4, giving 0 to 3; one time in ten it is 5 and can
        // give 4, just past the end.
        unsigned const modulus = chance(10) ? length + 1 : length;
        return node(Kind::Binary, counter, {exact(counter, _depth - 1), literal(counter, modulus, true)}, "%");
    }
    if (chance(40) || _depth == 0)
        return literal(uint256, chance(70) ? 0 : uniform(3), true);
    // In range whenever the array has elements; on an empty one this is a modulo by zero, which
    // fails the call.
    return node(Kind::Binary, uint256, {exact(uint256, _depth - 1), node(Kind::Length, uint256, {_array})}, "%");
}

ExpressionPtr ProgramGenerator::descend(ExpressionPtr const& _base, unsigned _depth)
{
    Type const& type = *_base->type;
    if (type.kind == Type::Kind::Struct)
    {
        auto const& fields = m_program.structs.at(type.structIndex).fields;
        unsigned const field = uniform(unsigned(fields.size()));
        auto member = std::make_shared<Expression>();
        member->kind = Kind::Member;
        member->type = partType(type, fields[field].second);
        member->index = field;
        member->operands = {_base};
        return member;
    }
    return node(Kind::Index, partType(type, type.element), {_base, index(_base, _depth)});
}

// Each try walks from a random root down to a value and tests whether it converts to _want; a null
// _want accepts any type. The test runs from place to _want even for writing, because sideEffect
// uses the assignment itself as a value of _want. Six misses give null even if a fitting place
// exists.
ExpressionPtr ProgramGenerator::valuePlace(TypePtr const& _want, bool _forWriting, unsigned _depth)
{
    for (unsigned attempt = 0; attempt < 6; ++attempt)
    {
        std::vector<Visible> const candidates = roots(_forWriting);
        if (candidates.empty())
            return nullptr;
        ExpressionPtr place = variable(pickRoot(candidates));
        while (!place->type->isValue())
            place = descend(place, _depth);
        if (!_want || implicitlyConvertible(*place->type, *_want))
            return place;
    }
    return nullptr;
}

// Starts at a struct or array variable and goes deeper with a 35 percent chance per step. A step
// that would reach a value is dropped, so the result is a struct, an array or null.
ExpressionPtr ProgramGenerator::referencePlace(bool _stateOnly, unsigned _depth)
{
    std::vector<Visible> candidates;
    for (Visible const& visible : m_visible)
        if (!visible.type->isValue() && (!_stateOnly || visible.variable.scope == Variable::Scope::State))
            candidates.push_back(visible);
    if (candidates.empty())
        return nullptr;
    ExpressionPtr place = variable(pickRoot(candidates));
    while (chance(35))
    {
        ExpressionPtr const next = descend(place, _depth);
        if (next->type->isValue())
            break;
        place = next;
    }
    return place;
}

// Draws places at random, so null after eight misses does not prove that none exists. A storage
// pointer counts as being in storage.
ExpressionPtr ProgramGenerator::placeOfShape(Type const& _shape, bool _inStorage, unsigned _depth)
{
    for (unsigned attempt = 0; attempt < 8; ++attempt)
    {
        ExpressionPtr place = referencePlace(false, _depth);
        if (place && sameShape(*place->type, _shape) && (place->type->location != Location::Memory) == _inStorage)
            return place;
    }
    return nullptr;
}

ExpressionPtr ProgramGenerator::placeWhere(std::function<bool(Type const&)> const& _accepts)
{
    for (unsigned attempt = 0; attempt < 8; ++attempt)
        if (ExpressionPtr place = referencePlace(false, 2); place && _accepts(*place->type))
            return place;
    return nullptr;
}

Program generateProgram(std::uint64_t _seed)
{
    return ProgramGenerator(_seed).generate();
}

} // namespace dev::test::differential
