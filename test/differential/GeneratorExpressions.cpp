/*
 * Draws random expressions of a wanted type, with operands built at a smaller depth until depth 0
 * leaves only simple forms. value() is the usual way in: it reuses an earlier expression or lets
 * freshValue branch on bool, byte string or integer. Its result may have a narrower type that
 * converts implicitly, so code that needs the integer type itself calls exact(). Helper calls and
 * assignments return null when no fitting function, place or argument turns up, and the callers
 * here then fall back to another form or pass the null on.
 */
#include <test/differential/ProgramGenerator.h>

namespace dev::test::differential
{

namespace
{

bigint minimum(Type const& _type)
{
    return _type.isSigned ? -(bigint(1) << (_type.bits - 1)) : bigint(0);
}

// For int8 this is 2^7 - 1 = 127, for uint8 2^8 - 1 = 255.
bigint maximum(Type const& _type)
{
    return (bigint(1) << (_type.bits - (_type.isSigned ? 1 : 0))) - 1;
}

bool isBareLiteral(Expression const& _expression)
{
    return _expression.kind == Expression::Kind::Literal && _expression.bare;
}

std::vector<std::string> const c_arithmetic{"+", "-", "*", "/", "%", "&", "|", "^", "**", "<<", ">>"};
std::vector<std::string> const c_comparisons{"==", "!=", "<", ">", "<=", ">="};
std::vector<std::string> const c_compound{"+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};

} // namespace

// With _nonZero a drawn 0 becomes 1, so a literal divisor is not zero.
ExpressionPtr ProgramGenerator::bareLiteral(TypePtr const& _type, bool _nonZero)
{
    bigint value = literalValue(*_type);
    if (_nonZero && value == 0)
        value = 1;
    return literal(_type, value, true);
}

// Two of the six draws give the limits of the type, one a value near zero, one a value below 300
// brought into range, and two a random bit pattern. For int8, a drawn 200 becomes 200 % 128 = 72.
bigint ProgramGenerator::literalValue(Type const& _type)
{
    switch (uniform(6))
    {
    case 0:
        return minimum(_type);
    case 1:
        return maximum(_type);
    case 2:
        return _type.isSigned && chance(50) ? -bigint(1 + uniform(3)) : bigint(uniform(4));
    case 3:
        return bigint(uniform(300)) % (maximum(_type) + 1);
    default:
    {
        bigint const value = randomBits(_type.bits);
        return _type.isSigned ? wrapSigned(value, _type.bits) : value;
    }
    }
}

// Reads a bit pattern as two's complement; _value must lie between 0 and 2^_bits - 1. With 8 bits,
// 200 becomes 200 - 256 = -56, while 127 stays.
bigint ProgramGenerator::wrapSigned(bigint const& _value, unsigned _bits)
{
    bigint const modulus = bigint(1) << _bits;
    return _value >= modulus / 2 ? _value - modulus : _value;
}

// value() may return a uint8 where uint32 was wanted, and an operation on two such operands would
// be computed in 8 bits. The conversion fixes the integer type; other types are returned as
// value() gave them.
ExpressionPtr ProgramGenerator::exact(TypePtr const& _type, unsigned _depth)
{
    ExpressionPtr expression = value(_type, _depth);
    if (_type->isInteger() && !sameShape(*expression->type, *_type))
        expression = node(Kind::Conversion, _type, {expression});
    return expression;
}

// Searches the whole tree for calls, assignments and the other listed kinds. value() must not
// remember an expression that contains one, since reusing it would repeat the effect.
bool ProgramGenerator::pure(Expression const& _expression)
{
    switch (_expression.kind)
    {
    case Kind::Call:
    case Kind::Assignment:
    case Kind::TupleAssignment:
    case Kind::IncDec:
    case Kind::Delete:
    case Kind::Push:
    case Kind::Require:
        return false;
    default:
        break;
    }
    for (ExpressionPtr const& operand : _expression.operands)
        if (!pure(*operand))
            return false;
    return true;
}

// In 8 of 100 cases makes up to four picks from m_earlier; a reused expression can be deeper than
// _depth. New expressions are remembered only if drawn above depth 0, free of effects and built
// from variables in scope throughout the function.
ExpressionPtr ProgramGenerator::value(TypePtr const& _want, unsigned _depth)
{
    if (chance(8))
        for (unsigned attempt = 0; attempt < 4 && !m_earlier.empty(); ++attempt)
            if (ExpressionPtr const& earlier = pick(m_earlier); implicitlyConvertible(*earlier->type, *_want))
                return earlier;
    ExpressionPtr result = freshValue(_want, _depth);
    if (_depth > 0 && pure(*result) && visibleThroughout(*result))
        m_earlier.push_back(result);
    return result;
}

// Locals after the parameters may belong to an inner block and be out of scope where the
// expression is reused. With two parameters, v0 and v1 pass and v2 does not; state variables pass.
bool ProgramGenerator::visibleThroughout(Expression const& _expression) const
{
    if (_expression.kind == Kind::Variable && _expression.variable.scope == Variable::Scope::Local &&
        _expression.variable.index >= function().parameters)
        return false;
    for (ExpressionPtr const& operand : _expression.operands)
        if (!visibleThroughout(*operand))
            return false;
    return true;
}

ExpressionPtr ProgramGenerator::freshValue(TypePtr const& _want, unsigned _depth)
{
    if (_want->kind == Type::Kind::Bool)
        return boolean(_depth);
    if (_want->kind == Type::Kind::FixedBytes)
        return byteString(_want, _depth);
    if (_depth == 0 || chance(25))
        return integerLeaf(_want, _depth);
    switch (uniform(12))
    {
    case 0:
    case 1:
    case 2:
    case 3:
        return arithmetic(_want, _depth);
    case 4:
    {
        // The node takes the operand's own type: if _want is uint32 and the operand uint8, ~ is
        // computed in 8 bits and the result converts implicitly.
        ExpressionPtr const operand = value(_want, _depth - 1);
        return node(Kind::Unary, operand->type, {operand}, chance(50) ? "-" : "~");
    }
    case 5:
    {
        TypePtr const target = narrowerThan(_want);
        if (chance(15))
            return node(Kind::Conversion, target, {byteString(fixedBytes(), _depth - 1)});
        if (chance(10))
        {
            // A single byte of a byte string, its index known only at run time and now and then out of range.
            TypePtr const string = fixedBytes();
            TypePtr const uint8 = integerType(false, 8);
            // For bytes4 the modulus is 4, or one time in ten 5, which lets index 4 through.
            unsigned const modulus = string->bits / 8 + (chance(10) ? 1 : 0);
            ExpressionPtr const index = node(Kind::Binary, uint8, {exact(uint8, _depth - 1), literal(uint8, modulus, true)}, "%");
            return node(Kind::Conversion, target, {node(Kind::Index, fixedBytesType(1), {exact(string, _depth - 1), index})});
        }
        return node(Kind::Conversion, target, {value(integer(), _depth - 1)});
    }
    case 6:
        return node(Kind::Conditional, _want, {boolean(_depth - 1), exact(_want, _depth - 1), exact(_want, _depth - 1)});
    case 7:
        if (ExpressionPtr call = helperCall(_want, _depth))
            return call;
        return integerLeaf(_want, _depth);
    case 8:
        if (chance(70))
            if (ExpressionPtr effect = sideEffect(_want, _depth))
                return effect;
        return integerLeaf(_want, _depth);
    default:
        return integerLeaf(_want, _depth);
    }
}

// Tries an array length, then a place that converts implicitly, then a place other than a bool
// with an explicit conversion; the literal at the end cannot fail. Capping the depth at 1 keeps
// index expressions inside a leaf small.
ExpressionPtr ProgramGenerator::integerLeaf(TypePtr const& _want, unsigned _depth)
{
    if (chance(5) && !_want->isSigned && _want->bits == 256)
        if (ExpressionPtr const array = placeWhere([](Type const& _type) { return _type.kind == Type::Kind::Array; }))
            return node(Kind::Length, _want, {array});
    if (chance(65))
        if (ExpressionPtr place = valuePlace(_want, false, std::min(_depth, 1u)))
            return place;
    if (chance(40))
        if (ExpressionPtr place = valuePlace(nullptr, false, std::min(_depth, 1u));
            place && place->type->kind != Type::Kind::Bool)
            return node(Kind::Conversion, _want, {place});
    return literal(_want, literalValue(*_want), false);
}

// Computes in type, which may be narrower than _want. One operand is exact, so the other may be
// narrower or a bare literal without changing the type of the operation.
ExpressionPtr ProgramGenerator::arithmetic(TypePtr const& _want, unsigned _depth)
{
    TypePtr const type = narrowerThan(_want);
    std::string op = pick(c_arithmetic);
    // An exponent must be unsigned, and here it would share the signed type of the base.
    if (op == "**" && type->isSigned)
        op = "*";
    if (op == "<<" || op == ">>")
    {
        // For uint8 the literal amount runs from 0 to 15, so shifts by the full width and beyond
        // occur too.
        ExpressionPtr const amount =
            chance(40) ? literal(integerType(false, 256), uniform(type->bits + 8), true) : value(shiftAmountType(), _depth - 1);
        return node(Kind::Binary, type, {exact(type, _depth - 1), amount}, op);
    }
    bool const divides = op == "/" || op == "%";
    ExpressionPtr other;
    if (chance(30))
        other = op == "**" ? literal(type, uniform(12), true) : bareLiteral(type, divides);
    else
        other = value(type, _depth - 1);
    ExpressionPtr fixed = exact(type, _depth - 1);
    if (divides && !isBareLiteral(*other) && chance(80))
    {
        // Most divisors are made odd, so that a division by zero ends only some of the calls.
        std::swap(fixed, other);
        // After the swap this is the exact operand, so the | is computed in type. Setting the
        // lowest bit turns 6 into 7 and 0 into 1, so this divisor cannot be zero.
        other = node(Kind::Binary, type, {other, literal(type, 1, true)}, "|");
    }
    // A division keeps its order, or the guarded divisor would become the dividend; a literal
    // exponent stays on the right.
    if (chance(50) && !divides && !(op == "**" && isBareLiteral(*other)))
        return node(Kind::Binary, type, {other, fixed}, op);
    return node(Kind::Binary, type, {fixed, other}, op);
}

ExpressionPtr ProgramGenerator::byteString(TypePtr const& _want, unsigned _depth)
{
    if (_depth == 0 || chance(30))
    {
        if (chance(60))
            if (ExpressionPtr place = valuePlace(_want, false, std::min(_depth, 1u)))
                return place;
        // The number is as wide as the byte string, such as uint32 for bytes4, so the conversion
        // keeps all bits.
        TypePtr const number = integerType(false, _want->bits);
        return node(Kind::Conversion, _want, {literal(number, randomBits(_want->bits), false)});
    }
    switch (uniform(7))
    {
    case 0:
    case 1:
    {
        static std::vector<std::string> const c_bitOperators{"&", "|", "^"};
        return node(Kind::Binary, _want, {exact(_want, _depth - 1), exact(_want, _depth - 1)}, pick(c_bitOperators));
    }
    case 2:
        return node(Kind::Unary, _want, {exact(_want, _depth - 1)}, "~");
    case 3:
    {
        ExpressionPtr const amount =
            chance(40) ? literal(integerType(false, 256), uniform(_want->bits + 8), true) : value(shiftAmountType(), _depth - 1);
        return node(Kind::Binary, _want, {exact(_want, _depth - 1), amount}, chance(50) ? "<<" : ">>");
    }
    case 4:
        return node(Kind::Conversion, _want, {byteString(fixedBytes(), _depth - 1)});
    case 5:
        return node(Kind::Conversion, _want, {value(integer(), _depth - 1)});
    default:
        return node(Kind::Conditional, _want, {boolean(_depth - 1), exact(_want, _depth - 1), exact(_want, _depth - 1)});
    }
}

ExpressionPtr ProgramGenerator::boolean(unsigned _depth)
{
    if (_depth == 0 || chance(20))
    {
        if (chance(60))
            if (ExpressionPtr place = valuePlace(boolType(), false, std::min(_depth, 1u)))
                return place;
        // comparison(0) draws its operands at depth 0, so this branch ends the recursion as well.
        return _depth == 0 || chance(30) ? literal(boolType(), uniform(2), false) : comparison(0);
    }
    switch (uniform(8))
    {
    case 0:
    case 1:
    case 2:
        return comparison(_depth);
    case 3:
        return node(Kind::Unary, boolType(), {boolean(_depth - 1)}, "!");
    case 4:
        return node(Kind::Binary, boolType(), {boolean(_depth - 1), boolean(_depth - 1)}, chance(50) ? "&&" : "||");
    case 5:
        return node(Kind::Binary, boolType(), {boolean(_depth - 1), boolean(_depth - 1)}, chance(50) ? "==" : "!=");
    case 6:
        return node(Kind::Conditional, boolType(), {boolean(_depth - 1), boolean(_depth - 1), boolean(_depth - 1)});
    default:
        if (ExpressionPtr call = helperCall(boolType(), _depth))
            return call;
        return comparison(_depth);
    }
}

// Depth 0 is allowed and stays 0 for the operands. One side has exactly the drawn type, so the
// other may be narrower or a bare literal; which one comes first is random.
ExpressionPtr ProgramGenerator::comparison(unsigned _depth)
{
    unsigned const depth = _depth == 0 ? 0 : _depth - 1;
    if (chance(15))
    {
        TypePtr const type = fixedBytes();
        return node(Kind::Binary, boolType(), {exact(type, depth), exact(type, depth)}, pick(c_comparisons));
    }
    TypePtr const type = integer();
    ExpressionPtr other = chance(30) ? bareLiteral(type) : value(type, depth);
    ExpressionPtr const fixed = exact(type, depth);
    std::string const op = pick(c_comparisons);
    if (chance(50))
        return node(Kind::Binary, boolType(), {other, fixed}, op);
    return node(Kind::Binary, boolType(), {fixed, other}, op);
}

// Offers earlier functions whose single result converts to _want. Null means that none fits, that
// _depth is 0 or that callOf found no argument.
ExpressionPtr ProgramGenerator::helperCall(TypePtr const& _want, unsigned _depth)
{
    unsigned const current = unsigned(m_program.functions.size() - 1);
    std::vector<unsigned> candidates;
    for (unsigned i = 0; i < current; ++i)
        if (m_program.functions[i].returns.size() == 1 && implicitlyConvertible(*m_program.functions[i].returns[0], *_want))
            candidates.push_back(i);
    if (candidates.empty() || _depth == 0)
        return nullptr;
    return callOf(pick(candidates), _depth);
}

// The call gets the type of the first result, even if the helper has two. A memory parameter
// accepts places in memory or storage, so storage is tried when the first search fails. A storage
// pointer needs a storage place not reached through a dynamic array, whose length can change at
// run time.
ExpressionPtr ProgramGenerator::callOf(unsigned _callee, unsigned _depth)
{
    Function const& target = m_program.functions[_callee];
    auto call = std::make_shared<Expression>();
    call->kind = Kind::Call;
    call->type = target.returns.at(0);
    call->index = _callee;
    for (unsigned i = 0; i < target.parameters; ++i)
    {
        TypePtr const& parameter = target.locals[i].type;
        if (parameter->isValue())
        {
            call->operands.push_back(value(parameter, _depth - 1));
            continue;
        }
        bool const inStorage = parameter->location == Location::StoragePointer || chance(50);
        ExpressionPtr argument = placeOfShape(*parameter, inStorage, _depth - 1);
        if (!argument && parameter->location == Location::Memory)
            argument = placeOfShape(*parameter, true, _depth - 1);
        if (!argument || (parameter->location == Location::StoragePointer && !fixedPlace(*argument)))
            return nullptr;
        call->operands.push_back(argument);
    }
    return call;
}

// An assignment has the type of its target, so a target that converts to _want is enough. Integers
// may be incremented or get a compound operator, byte strings get bit and shift operators, and
// bools a plain = only.
ExpressionPtr ProgramGenerator::sideEffect(TypePtr const& _want, unsigned _depth)
{
    ExpressionPtr const target = valuePlace(_want, true, 1);
    if (!target)
        return nullptr;
    TypePtr const type = target->type;
    unsigned const depth = _depth == 0 ? 0 : _depth - 1;
    if (type->isInteger() && chance(30))
    {
        auto increment = node(Kind::IncDec, type, {target}, chance(50) ? "++" : "--");
        increment->prefix = chance(50);
        return increment;
    }
    if (type->kind == Type::Kind::FixedBytes && chance(50))
    {
        static std::vector<std::string> const c_byteStringCompound{"&=", "|=", "^=", "<<=", ">>="};
        std::string const op = pick(c_byteStringCompound);
        bool const shifts = op == "<<=" || op == ">>=";
        return node(Kind::Assignment, type, {target, value(shifts ? shiftAmountType() : type, depth)}, op);
    }
    if (type->isInteger() && chance(50))
    {
        std::string op = pick(c_compound);
        if (op == "<<=" || op == ">>=")
            return node(Kind::Assignment, type, {target, value(shiftAmountType(), depth)}, op);
        bool const divides = op == "/=" || op == "%=";
        ExpressionPtr right = chance(40) ? bareLiteral(type, divides) : value(type, depth);
        if (divides && !isBareLiteral(*right) && chance(80))
            right = node(Kind::Binary, type, {exact(type, depth), literal(type, 1, true)}, "|");
        return node(Kind::Assignment, type, {target, right}, op);
    }
    return node(Kind::Assignment, type, {target, value(type, depth)}, "=");
}

// The operands are the places followed by their values, and index tells where the values start:
// two places give {p0, p1, v0, v1} with index 2. Places are drawn independently, so one may occur
// twice.
ExpressionPtr ProgramGenerator::tupleAssignment()
{
    unsigned const count = 2 + uniform(2);
    std::vector<ExpressionPtr> places;
    std::vector<ExpressionPtr> values;
    for (unsigned i = 0; i < count; ++i)
    {
        ExpressionPtr const place = valuePlace(nullptr, true, 1);
        if (!place)
            return nullptr;
        places.push_back(place);
        values.push_back(value(place->type, 2));
    }
    places.insert(places.end(), values.begin(), values.end());
    auto assignment = node(Kind::TupleAssignment, nullptr, places);
    assignment->index = count;
    return assignment;
}

// Assigns all results of an earlier helper at once. The operands are one place per result and then
// the call, so two results give {p0, p1, call} with index 2.
ExpressionPtr ProgramGenerator::resultsAssignment()
{
    unsigned const current = unsigned(m_program.functions.size() - 1);
    std::vector<unsigned> candidates;
    for (unsigned i = 0; i < current; ++i)
        if (m_program.functions[i].returns.size() > 1)
            candidates.push_back(i);
    if (candidates.empty())
        return nullptr;
    unsigned const callee = pick(candidates);
    std::vector<ExpressionPtr> operands;
    for (TypePtr const& result : m_program.functions[callee].returns)
    {
        ExpressionPtr place;
        // valuePlace would test the conversion from the place, but here the result must convert to
        // the place. So it draws a place of any type, and the opposite direction is tested here.
        for (unsigned attempt = 0; attempt < 8 && !place; ++attempt)
            if (ExpressionPtr candidate = valuePlace(nullptr, true, 1);
                candidate && implicitlyConvertible(*result, *candidate->type))
                place = candidate;
        if (!place)
            return nullptr;
        operands.push_back(place);
    }
    ExpressionPtr const call = callOf(callee, 2);
    if (!call)
        return nullptr;
    operands.push_back(call);
    auto assignment = node(Kind::TupleAssignment, nullptr, operands);
    assignment->index = unsigned(operands.size() - 1);
    return assignment;
}

} // namespace dev::test::differential
