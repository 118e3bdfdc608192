/*
 * Predicts what a generated program does by running its syntax tree directly and then laying out
 * the resulting state in storage slots. Model keeps the state variables as a tree of objects that
 * lives from one call to the next, so results depend on the order of calls. Each call runs the
 * last function of the program in a fresh Interpreter, which writes to that tree directly, and a
 * Failure puts the earlier contents back. Break, continue and return travel as exceptions to the
 * loop or function they end. Numbers are unbounded and are wrapped to their type where a result
 * could leave its range, and Layout turns them into slot contents.
 */
#include <test/differential/Model.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

namespace dev::test::differential
{

bigint wrap(bigint const& _value, Type const& _type)
{
    if (_type.kind == Type::Kind::Bool)
        return _value != 0 ? 1 : 0;
    // The remainder takes the sign of the dividend, so a negative one is lifted by the modulus
    // first. For uint8, -1 becomes 255. For int8, 200 is at least 128 and becomes 200 - 256 = -56.
    bigint const modulus = bigint(1) << _type.bits;
    bigint result = _value % modulus;
    if (result < 0)
        result += modulus;
    if (_type.isSigned && result >= modulus / 2)
        result -= modulus;
    return result;
}

namespace
{

/// A failed require, a zero divisor, an index out of range or a negative shift amount: the call fails.
struct Failure
{
};
// Unwinds through nested blocks and branches to the innermost running loop, which catches it.
// ContinueSignal travels the same way.
struct BreakSignal
{
};
struct ContinueSignal
{
};
// Caught in run(), so it ends the running function and all its loops but not the caller. The
// values are already evaluated when it is thrown.
struct ReturnSignal
{
    std::vector<Value> values;
};

// Counts passes through loop bodies, summed over all functions run during one Model::call. The
// pass after the last allowed one throws ModelExhausted, which is no Failure and so leaves
// Model::call as an exception.
unsigned const c_maximumSteps = 4000;

// True for storage pointers as well, since what they refer to lives in storage.
bool inStorage(Type const& _type)
{
    return _type.location != Location::Memory;
}

// A value type gives the number 0 and no object. Each reference type gets an object, empty for a
// dynamic array and filled recursively otherwise. Other code relies on this and follows object
// pointers without testing them.
Value zeroValue(Program const& _program, Type const& _type)
{
    Value value;
    if (_type.isValue())
        return value;
    value.object = std::make_shared<Object>();
    if (_type.kind == Type::Kind::Struct)
        for (auto const& field : _program.structs.at(_type.structIndex).fields)
            value.object->items.push_back(zeroValue(_program, *field.second));
    else if (_type.length)
        for (unsigned i = 0; i < *_type.length; ++i)
            value.object->items.push_back(zeroValue(_program, *_type.element));
    return value;
}

// The copy is deep: nested objects are cloned too, so later writes to one side do not show in the
// other.
ObjectPtr clone(Object const& _object)
{
    auto copy = std::make_shared<Object>();
    for (Value const& item : _object.items)
        copy->items.push_back(item.object ? Value{0, clone(*item.object)} : item);
    return copy;
}

/// Copies into a storage object where it stands, so that storage pointers to its parts stay valid.
void copyInPlace(Program const& _program, Type const& _type, Object& _target, Object const& _source)
{
    if (_type.kind == Type::Kind::Array && !_type.length)
    {
        // A dynamic target takes the length of the source. Items added by the resize have no
        // object yet, so reference elements get a zeroed one before the copy descends into them.
        _target.items.resize(_source.items.size());
        for (Value& item : _target.items)
            if (!_type.element->isValue() && !item.object)
                item = zeroValue(_program, *_type.element);
    }
    for (size_t i = 0; i < _source.items.size(); ++i)
    {
        TypePtr const itemType =
            _type.kind == Type::Kind::Struct ? _program.structs.at(_type.structIndex).fields.at(i).second : _type.element;
        if (itemType->isValue())
            _target.items[i].number = _source.items[i].number;
        else
            copyInPlace(_program, *itemType, *_target.items[i].object, *_source.items[i].object);
    }
    // Clears what the source does not cover, which happens when a fixed array receives a shorter
    // one: with 5 items and a source of 3, items 3 and 4 become zero. Nested objects are cleared
    // in place as well.
    for (size_t i = _source.items.size(); i < _target.items.size(); ++i)
        if (_target.items[i].object)
            copyInPlace(_program, *_type.element, *_target.items[i].object, *zeroValue(_program, *_type.element).object);
        else
            _target.items[i].number = 0;
}

/// A place that can be read and assigned: an item of an object, or a local of the running function when the
/// owner is null. It names the item by position, so that it stays valid while arrays grow.
struct Place
{
    // Shared ownership keeps the object alive while the place is in use, even if the expression
    // that produced it was a temporary.
    ObjectPtr owner;
    size_t index = 0;
    TypePtr type;
};

// Runs functions on a state shared with the model. One instance serves one outside call together
// with all the calls nested in it.
class Interpreter
{
public:
    Interpreter(Program const& _program, ObjectPtr _state)
        : m_program(_program)
        , m_state(std::move(_state))
    {
    }

    std::vector<Value> run(unsigned _function, std::vector<Value> _arguments)
    {
        Function const& function = m_program.functions.at(_function);
        std::vector<Value> frame;
        // Locals are ordered with the parameters first, then the return variables if they are
        // named, then the rest. A storage pointer starts without an object because it has nothing
        // to refer to until it is assigned.
        for (Local const& local : function.locals)
            frame.push_back(local.type->location == Location::StoragePointer ? Value{} : zeroValue(m_program, *local.type));
        for (size_t i = 0; i < _arguments.size(); ++i)
            frame[i] = _arguments[i];
        // From here the local variable frame holds the caller's locals and m_frame those of this
        // function. The arguments were evaluated earlier, while the caller's frame was still in
        // place.
        std::swap(frame, m_frame);
        unsigned const caller = m_function;
        m_function = _function;
        std::vector<Value> results;
        try
        {
            execute(function.body);
        }
        catch (ReturnSignal& _return)
        {
            results = std::move(_return.values);
        }
        // Falling off the end, or a return without values, returns the return variables: zero unless named
        // and assigned.
        if (results.empty())
            for (size_t i = 0; i < function.returns.size(); ++i)
                results.push_back(function.namedReturns ? m_frame.at(function.parameters + i)
                                                        : zeroValue(m_program, *function.returns[i]));
        m_function = caller;
        // Comes after the named return variables have been read, since they live in the frame
        // being dropped here. A Failure skips this step, but then the whole interpreter is given
        // up.
        std::swap(frame, m_frame);
        return results;
    }

private:
    void execute(std::vector<StatementPtr> const& _body)
    {
        for (StatementPtr const& statement : _body)
            execute(*statement);
    }

    bool condition(Statement const& _statement) { return evaluate(*_statement.expression).number != 0; }

    void step()
    {
        if (++m_steps > c_maximumSteps)
            throw ModelExhausted{};
    }

    /// One pass through a for or while loop's body; false when it ends in `break`.
    bool loopBody(std::vector<StatementPtr> const& _body)
    {
        // Counted before the body runs, so that an empty body uses up steps too.
        step();
        try
        {
            execute(_body);
        }
        catch (BreakSignal const&)
        {
            return false;
        }
        catch (ContinueSignal const&)
        {
        }
        // Reached after a normal pass and after a continue alike, so a for loop still evaluates
        // its next expression in both cases.
        return true;
    }

    void execute(Statement const& _statement)
    {
        switch (_statement.kind)
        {
        case Statement::Kind::Expression:
            evaluate(*_statement.expression);
            break;
        case Statement::Kind::Declaration:
            // Without an initial value nothing is stored, and a declaration inside a loop finds
            // what the previous pass left.
            if (_statement.expression)
                assign(Place{nullptr, _statement.local, localType(_statement.local)}, *_statement.expression);
            break;
        case Statement::Kind::Block:
            execute(_statement.body);
            break;
        case Statement::Kind::If:
            execute(condition(_statement) ? _statement.body : _statement.otherwise);
            break;
        case Statement::Kind::For:
            assign(Place{nullptr, _statement.local, localType(_statement.local)}, *_statement.initial);
            // A break makes loopBody false, which ends the loop without evaluating the next
            // expression.
            for (; condition(_statement) && loopBody(_statement.body); evaluate(*_statement.next))
            {
            }
            break;
        case Statement::Kind::While:
            while (condition(_statement) && loopBody(_statement.body))
            {
            }
            break;
        case Statement::Kind::DoWhile:
            // A continue starts the body again without testing the condition.
            for (bool again = true; again;)
            {
                // This limit is what ends a body that continues on each pass, since the condition
                // is then not reached.
                step();
                try
                {
                    execute(_statement.body);
                    again = condition(_statement);
                }
                catch (BreakSignal const&)
                {
                    again = false;
                }
                catch (ContinueSignal const&)
                {
                }
            }
            break;
        case Statement::Kind::Break:
            throw BreakSignal{};
        case Statement::Kind::Continue:
            throw ContinueSignal{};
        case Statement::Kind::Return:
        {
            // Values are evaluated from first to last before anything is thrown. If there are
            // none, run() falls back to the return variables.
            ReturnSignal signal;
            for (ExpressionPtr const& value : _statement.values)
                signal.values.push_back(evaluate(*value));
            throw signal;
        }
        }
    }

    // The index refers to the running function, so m_function must match m_frame whenever this is
    // called.
    TypePtr localType(unsigned _local) const { return m_program.functions.at(m_function).locals.at(_local).type; }

    // The reference holds only until the owner's items are resized. Callers therefore look it up
    // again after evaluating something instead of keeping it.
    Value& at(Place const& _place) { return _place.owner ? _place.owner->items.at(_place.index) : m_frame.at(_place.index); }

    Place place(Expression const& _expression)
    {
        switch (_expression.kind)
        {
        case Expression::Kind::Variable:
            if (_expression.variable.scope == Variable::Scope::State)
                return {m_state, _expression.variable.index, _expression.type};
            return {nullptr, _expression.variable.index, _expression.type};
        case Expression::Kind::Member:
            return {evaluate(*_expression.operands[0]).object, _expression.index, _expression.type};
        case Expression::Kind::Index:
        {
            // The base is evaluated before the index, and the bound is the length after both: with
            // 3 items, index 3 fails. Base and item share objects with the state, so a write
            // through the place reaches the original.
            ObjectPtr const base = evaluate(*_expression.operands[0]).object;
            bigint const index = evaluate(*_expression.operands[1]).number;
            if (index >= base->items.size())
                throw Failure{};
            return {base, size_t(index), _expression.type};
        }
        default:
            throw std::logic_error("not a place");
        }
    }

    /// Stores a value into a place of the same type; a reference is copied or shared as its locations say.
    void store(Place const& _target, Value const& _value, Type const& _sourceType)
    {
        Type const& type = *_target.type;
        // Storage targets are overwritten through a clone, because the source may be the target
        // itself or a part of it and would change during the copy. The last case shares the
        // object: one memory reference follows another, or a storage pointer is moved.
        if (type.isValue())
            at(_target).number = wrap(_value.number, type);
        else if (type.location == Location::Storage)
            copyInPlace(m_program, type, *at(_target).object, *clone(*_value.object));
        else if (type.location == Location::Memory && inStorage(_sourceType))
            at(_target).object = clone(*_value.object);
        else
            at(_target).object = _value.object;
    }

    Value assign(Place const& _target, Expression const& _source)
    {
        // The source is evaluated completely before the target is touched. What comes back is read
        // from the target, so it is already converted to the target's type.
        Value const value = evaluate(_source);
        store(_target, value, *_source.type);
        return at(_target);
    }

    Value evaluate(Expression const& _expression)
    {
        // A tuple assignment has no type of its own.
        static Type const c_untyped{};
        Type const& type = _expression.type ? *_expression.type : c_untyped;
        // Evaluates the operand anew each time it is called, with all its side effects, so a case
        // must not ask for the same operand twice.
        auto const operand = [&](size_t _i) { return evaluate(*_expression.operands.at(_i)); };
        switch (_expression.kind)
        {
        case Expression::Kind::Literal:
            return {_expression.value, nullptr};
        case Expression::Kind::Index:
            if (_expression.operands[0]->type->kind == Type::Kind::FixedBytes)
            {
                // Indexing a byte string reads a byte and gives no place to write to. Byte 0 is
                // the highest: for bytes4 0x11223344, index 1 shifts by 8 * (4 - 1 - 1) = 16 and
                // yields 0x22.
                unsigned const bytes = _expression.operands[0]->type->bits / 8;
                bigint const value = operand(0).number;
                bigint const index = operand(1).number;
                if (index >= bytes)
                    throw Failure{};
                return {(value >> (8 * (bytes - 1 - unsigned(index)))) & 0xff, nullptr};
            }
            return at(place(_expression));
        case Expression::Kind::Variable:
        case Expression::Kind::Member:
            return at(place(_expression));
        case Expression::Kind::Length:
        {
            Value const array = operand(0);
            return {bigint(array.object->items.size()), nullptr};
        }
        case Expression::Kind::Unary:
        {
            bigint const value = operand(0).number;
            if (_expression.op == "!")
                return {value == 0 ? 1 : 0, nullptr};
            // The complement is computed as -value - 1, which needs no fixed width: for uint8, ~5
            // is -6 and wraps to 250.
            return {wrap(_expression.op == "-" ? -value : -value - 1, type), nullptr};
        }
        case Expression::Kind::Binary:
            return {binary(_expression), nullptr};
        case Expression::Kind::Conditional:
            // Only the chosen branch is evaluated, so the side effects of the other one do not
            // happen.
            return operand(0).number != 0 ? operand(1) : operand(2);
        case Expression::Kind::Conversion:
        {
            // Byte strings are held as numbers with their last byte lowest. The bytes2 value
            // 0x1234 becomes 0x12 as bytes1 and 0x12340000 as bytes4.
            Type const& source = *_expression.operands[0]->type;
            bigint const value = operand(0).number;
            // Between byte strings the bytes stay left-aligned: a shorter one loses its last bytes, a longer one
            // gains zero bytes at its end.
            if (source.kind == Type::Kind::FixedBytes && type.kind == Type::Kind::FixedBytes)
                return {type.bits < source.bits ? value >> (source.bits - type.bits) : value << (type.bits - source.bits),
                        nullptr};
            // Sign extension needs no special step, because the number carries its sign: int8 -1
            // becomes 65535 as uint16, and 300 becomes 44 as uint8.
            return {wrap(value, type), nullptr};
        }
        case Expression::Kind::Call:
            // Used as a value, a call stands for its first result, so the callee must return at
            // least one. Tuple assignments call results() themselves to get them all.
            return results(_expression).at(0);
        case Expression::Kind::StructConstruction:
        case Expression::Kind::InlineArray:
        {
            Value value{0, std::make_shared<Object>()};
            for (ExpressionPtr const& argument : _expression.operands)
                value.object->items.push_back(evaluate(*argument));
            return value;
        }
        case Expression::Kind::NewArray:
        {
            Value value{0, std::make_shared<Object>()};
            bigint const length = operand(0).number;
            for (bigint i = 0; i < length; ++i)
                value.object->items.push_back(zeroValue(m_program, *type.element));
            return value;
        }
        case Expression::Kind::Assignment:
            return assignment(_expression);
        case Expression::Kind::TupleAssignment:
        {
            // The values in order (or the call), then the places in order; the last component is stored first.
            size_t const count = _expression.index;
            std::vector<Value> values;
            std::vector<TypePtr> types;
            // A single operand after the places is a call that supplies all the values. The other
            // form needs at least two components, since with one it would have the same operand
            // count.
            if (_expression.operands.size() == count + 1)
            {
                Expression const& call = *_expression.operands[count];
                values = results(call);
                types = m_program.functions.at(call.index).returns;
            }
            else
                for (size_t i = count; i < 2 * count; ++i)
                {
                    values.push_back(operand(i));
                    types.push_back(_expression.operands[i]->type);
                }
            std::vector<Place> places;
            // All places are settled before the first store, so a store cannot change which item a
            // later component's index selects.
            for (size_t i = 0; i < count; ++i)
                places.push_back(place(*_expression.operands[i]));
            // Reference values are not copied until they are stored. For storage structs, (a, b) =
            // (b, a) first writes a into b and then reads b, which by now equals a, so both end up
            // with the old contents of a.
            for (size_t i = count; i-- > 0;)
                store(places[i], values[i], *types[i]);
            return {};
        }
        case Expression::Kind::IncDec:
        {
            // The place is worked out once, so side effects in its index happen once. For a uint8
            // holding 255, ++ stores 0 and yields 0 as a prefix but 255 as a postfix.
            Place const target = place(*_expression.operands[0]);
            bigint const old = at(target).number;
            at(target).number = wrap(_expression.op == "++" ? old + 1 : old - 1, type);
            return {_expression.prefix ? at(target).number : old, nullptr};
        }
        case Expression::Kind::Delete:
        {
            // A dynamic array becomes empty, while structs and fixed arrays keep their shape and
            // have their contents cleared in place.
            Place const target = place(*_expression.operands[0]);
            if (target.type->isValue())
                at(target).number = 0;
            else if (target.type->kind == Type::Kind::Array && !target.type->length)
                at(target).object->items.clear();
            else
                copyInPlace(m_program, *target.type, *at(target).object, *zeroValue(m_program, *target.type).object);
            return {};
        }
        case Expression::Kind::Push:
        {
            // The array is held by its object, not by a position in it, so the new item lands at
            // the current end even if evaluating the element changed the length.
            ObjectPtr const array = operand(0).object;
            Value const element = operand(1);
            array->items.push_back({wrap(element.number, *_expression.operands[0]->type->element), nullptr});
            return {bigint(array->items.size()), nullptr};
        }
        case Expression::Kind::Require:
            if (operand(0).number == 0)
                throw Failure{};
            return {};
        }
        return {};
    }

    /// The arguments in order, then the call. A storage argument for a memory parameter is copied; other
    /// references are shared.
    std::vector<Value> results(Expression const& _call)
    {
        Function const& callee = m_program.functions.at(_call.index);
        std::vector<Value> arguments;
        for (size_t i = 0; i < _call.operands.size(); ++i)
        {
            // Evaluated in the caller's frame. The clone is made before the next argument runs, so
            // side effects of later arguments on storage do not reach it.
            Value argument = evaluate(*_call.operands[i]);
            if (callee.locals.at(i).type->location == Location::Memory && argument.object && inStorage(*_call.operands[i]->type))
                argument.object = clone(*argument.object);
            arguments.push_back(argument);
        }
        return run(_call.index, std::move(arguments));
    }

    /// The right operand is evaluated before the left one, except for the short-circuiting operators.
    bigint binary(Expression const& _expression)
    {
        std::string const& op = _expression.op;
        if (op == "&&" || op == "||")
        {
            bool const left = evaluate(*_expression.operands[0]).number != 0;
            // For || a true left side decides the result, for && a false one, and the right side
            // is then left unevaluated.
            if (left == (op == "||"))
                return left ? 1 : 0;
            return evaluate(*_expression.operands[1]).number != 0 ? 1 : 0;
        }
        // The order shows when an operand has side effects: with x at 1, x++ - x reads the right x
        // as 1 and then takes 1 from x++, giving 0. Left first would give 1 - 2.
        bigint const right = evaluate(*_expression.operands[1]).number;
        bigint const left = evaluate(*_expression.operands[0]).number;
        if (op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=")
        {
            bool const result = op == "=="   ? left == right
                                : op == "!=" ? left != right
                                : op == "<"  ? left < right
                                : op == ">"  ? left > right
                                : op == "<=" ? left <= right
                                             : left >= right;
            return result ? 1 : 0;
        }
        if (op == "<<" || op == ">>")
            return shift(op, left, right, *_expression.operands[1]->type, *_expression.type);
        return arithmetic(op, left, right, *_expression.type);
    }

    static bigint shift(std::string const& _op, bigint const& _value, bigint const& _amount, Type const& _amountType,
                        Type const& _type)
    {
        if (_amountType.isSigned && _amount < 0)
            throw Failure{};
        // Covers both directions, and for negative values too, since rounding toward zero leaves
        // nothing. It also makes sure the amount fits into unsigned below.
        if (_amount >= 256)
            return 0;
        unsigned const amount = unsigned(_amount);
        if (_op == "<<")
            return wrap(_value << amount, _type);
        // Rounds toward zero, also for negative values.
        bigint const magnitude = (_value < 0 ? -_value : _value) >> amount;
        // Shifting the magnitude turns -7 >> 1 into -3, where an arithmetic shift would give -4.
        // The result cannot leave the type's range, so it is not wrapped.
        return _value < 0 ? -magnitude : magnitude;
    }

    static bigint arithmetic(std::string const& _op, bigint const& _left, bigint const& _right, Type const& _type)
    {
        if ((_op == "/" || _op == "%") && _right == 0)
            throw Failure{};
        // Computed without bounds and wrapped once at the end. Division truncates and the
        // remainder follows the dividend: -7 / 2 is -3 and -7 % 2 is -1. For int8, -128 / -1 gives
        // 128 and wraps back to -128. The power is reduced modulo 2^bits along the way, because a
        // large exponent would otherwise build an enormous number.
        bigint result;
        if (_op == "+")
            result = _left + _right;
        else if (_op == "-")
            result = _left - _right;
        else if (_op == "*")
            result = _left * _right;
        else if (_op == "/")
            result = _left / _right;
        else if (_op == "%")
            result = _left % _right;
        else if (_op == "**")
            result = boost::multiprecision::powm(_left, _right, bigint(1) << _type.bits);
        else
        {
            // Bit operators work on two's complement, so on the operands reduced to the unsigned range.
            bigint const modulus = bigint(1) << _type.bits;
            // Adding the modulus between the two remainders makes negative operands positive: int8
            // -1 becomes 255, so -1 & 15 is 15. The final wrap restores the sign where the top bit
            // is set.
            bigint const left = (_left % modulus + modulus) % modulus;
            bigint const right = (_right % modulus + modulus) % modulus;
            result = _op == "&" ? (left & right) : _op == "|" ? (left | right) : (left ^ right);
        }
        return wrap(result, _type);
    }

    /// The right-hand side first, then the place (its base and index), then for a compound operator the
    /// place's current value.
    Value assignment(Expression const& _expression)
    {
        Expression const& target = *_expression.operands[0];
        Expression const& source = *_expression.operands[1];
        if (target.kind == Expression::Kind::Length)
        {
            bigint const length = evaluate(source).number;
            ObjectPtr const array = evaluate(*target.operands[0]).object;
            TypePtr const element = target.operands[0]->type->element;
            // Shrinking drops the items, so growing the array again brings zeros and not the old
            // contents. New reference elements get a zeroed object below.
            array->items.resize(size_t(length));
            for (Value& item : array->items)
                if (!element->isValue() && !item.object)
                    item = zeroValue(m_program, *element);
            return {length, nullptr};
        }
        if (_expression.op == "=")
        {
            Value const value = evaluate(source);
            Place const destination = place(target);
            // The type of the source is passed along because it decides between copying and
            // sharing when the target is in memory.
            store(destination, value, *source.type);
            return at(destination);
        }
        bigint const right = evaluate(source).number;
        Place const destination = place(target);
        std::string const op = _expression.op.substr(0, _expression.op.size() - 1);
        // Read after the right-hand side has run, so its side effects count: with x at 1, x += x++
        // takes 1 from the right, finds x at 2 and stores 3.
        bigint const current = at(destination).number;
        at(destination).number = op == "<<" || op == ">>" ? shift(op, current, right, *source.type, *destination.type)
                                                          : arithmetic(op, current, right, *destination.type);
        return at(destination);
    }

    Program const& m_program;
    // The same object the model holds, not a copy, so writes take effect at once and undoing them
    // is left to Model::call.
    ObjectPtr m_state;
    std::vector<Value> m_frame;
    // Index of the function whose locals are in m_frame. Both are switched together in run().
    unsigned m_function = 0;
    unsigned m_steps = 0;
};

/// Storage size in slots and the bytes a value takes inside a slot (32 for what does not share a slot).
struct StorageShape
{
    bigint slots;
    unsigned bytes;
};

// Computes positions from types alone. shape() gives the size of one type and offsets() places a
// list of them, each calling the other for structs, and write() follows the same rules to fill the
// slots.
class Layout
{
public:
    explicit Layout(Program const& _program)
        : m_program(_program)
    {
    }

    StorageShape shape(Type const& _type) const
    {
        switch (_type.kind)
        {
        case Type::Kind::Integer:
        case Type::Kind::Bool:
        case Type::Kind::FixedBytes:
            return {1, _type.bits / 8};
        case Type::Kind::Struct:
            return {offsets(fieldTypes(_type.structIndex)).second, 32};
        case Type::Kind::Array:
            break;
        }
        // A dynamic array takes one slot in its surroundings, which holds the length. Its items
        // lie elsewhere, as write() shows.
        if (!_type.length)
            return {1, 32};
        StorageShape const element = shape(*_type.element);
        bigint size;
        if (element.bytes <= 31)
        {
            // Items do not cross a slot boundary. With 3-byte elements 10 fit into a slot, so 25
            // of them need (25 + 9) / 10 = 3 slots.
            unsigned const perSlot = 32 / element.bytes;
            size = (*_type.length + perSlot - 1) / perSlot;
        }
        else
            size = *_type.length * element.slots;
        return {std::max(size, bigint(1)), 32};
    }

    /// Packs a list of types into slots: small items share a slot in order, others start a fresh one.
    std::pair<std::vector<std::pair<bigint, unsigned>>, bigint> offsets(std::vector<TypePtr> const& _types) const
    {
        std::vector<std::pair<bigint, unsigned>> result;
        bigint slot = 0;
        unsigned offset = 0;
        for (TypePtr const& type : _types)
        {
            StorageShape const item = shape(*type);
            // Sizes of 16, 8, 16 and 32 bytes give slot 0 offset 0, slot 0 offset 16, slot 1
            // offset 0 and slot 2 offset 0. The third item would end at byte 40, so it moves to a
            // fresh slot. The total is 3 slots.
            if (offset + item.bytes > 32)
            {
                ++slot;
                offset = 0;
            }
            result.emplace_back(slot, offset);
            // A full slot leaves the offset at 32, and the check above then moves the next item
            // on. Items of several slots advance the slot here, so nothing shares their last one.
            if (item.slots == 1 && offset + item.bytes <= 32)
                offset += item.bytes;
            else
            {
                slot += item.slots;
                offset = 0;
            }
        }
        // Counts the last slot, which has been started but not yet added.
        if (offset > 0)
            ++slot;
        return {result, slot};
    }

    void write(Type const& _type, Value const& _value, bigint const& _slot, unsigned _offset, std::map<u256, u256>& _slots) const
    {
        switch (_type.kind)
        {
        case Type::Kind::Integer:
        case Type::Kind::Bool:
        case Type::Kind::FixedBytes:
        {
            bigint const modulus = bigint(1) << (_type.kind == Type::Kind::Bool ? 8 : _type.bits);
            u256 const bits((_value.number % modulus + modulus) % modulus);
            // Neighbours in a slot are merged with |=, so the map must start out empty and each
            // value be written once. An int16 of -1 at offset 2 contributes 0xffff shifted left by
            // 16 bits.
            _slots[u256(_slot)] |= bits << (8 * _offset);
            return;
        }
        case Type::Kind::Struct:
        {
            std::vector<TypePtr> const types = fieldTypes(_type.structIndex);
            auto const [places, size] = offsets(types);
            // Field positions are relative to the struct's first slot. The incoming offset plays
            // no part, because a struct starts at a slot boundary.
            for (size_t i = 0; i < types.size(); ++i)
                write(*types[i], _value.object->items[i], _slot + places[i].first, places[i].second, _slots);
            return;
        }
        case Type::Kind::Array:
            break;
        }
        std::vector<Value> const& items = _value.object->items;
        bigint data = _slot;
        if (!_type.length)
        {
            // The slot itself holds the length, and the items start at the Keccak-256 hash of the
            // slot number written as 32 big-endian bytes.
            _slots[u256(_slot)] |= u256(items.size());
            h256 const hash = keccak256(toBigEndian(u256(_slot)));
            data = bigint(fromBigEndian<u256>(bytesConstRef(hash.data(), 32)));
        }
        StorageShape const element = shape(*_type.element);
        for (size_t i = 0; i < items.size(); ++i)
            if (element.bytes <= 31)
            {
                // Packs as shape() does, and the two must agree. With 8-byte elements 4 share a
                // slot, so item 6 goes to the second slot at offset 16. The slot number is reduced
                // modulo 2^256 because adding to a hash can pass the end of the address range.
                unsigned const perSlot = 32 / element.bytes;
                write(*_type.element, items[i], (data + i / perSlot) % (bigint(1) << 256), unsigned(i % perSlot) * element.bytes,
                      _slots);
            }
            else
                write(*_type.element, items[i], (data + i * element.slots) % (bigint(1) << 256), 0, _slots);
    }

    std::vector<TypePtr> fieldTypes(unsigned _struct) const
    {
        std::vector<TypePtr> types;
        for (auto const& field : m_program.structs.at(_struct).fields)
            types.push_back(field.second);
        return types;
    }

private:
    Program const& m_program;
};

} // namespace

Model::Model(Program const& _program)
    : m_program(_program)
    , m_state(std::make_shared<Object>())
{
    // Items follow the order of the declared state variables. Variable indices and storage() both
    // depend on that order.
    for (StateVariable const& variable : m_program.state)
        m_state->items.push_back(zeroValue(m_program, *variable.type));
}

ModelResult Model::call(std::vector<bigint> const& _arguments)
{
    // A deep copy, since the interpreter changes nested objects in place. After a Failure its
    // contents are assigned back into the same state object.
    ObjectPtr const before = clone(*m_state);
    ModelResult result;
    try
    {
        Interpreter interpreter(m_program, m_state);
        // The entry point is the last function, so the program must have at least one.
        unsigned const entry = unsigned(m_program.functions.size() - 1);
        std::vector<Value> arguments;
        // Arguments arrive as words: each is read in its parameter's type.
        for (size_t i = 0; i < _arguments.size(); ++i)
            arguments.push_back({wrap(_arguments[i], *m_program.functions.back().locals.at(i).type), nullptr});
        std::vector<TypePtr> const& types = m_program.functions.back().returns;
        // Byte strings come back as plain numbers and are moved to the top of the word below:
        // bytes4 is shifted left by 224 bits. Integers keep their sign and are not turned into
        // words.
        std::vector<Value> const values = interpreter.run(entry, arguments);
        // A byte string is returned left-aligned in its word.
        for (size_t i = 0; i < values.size(); ++i)
            result.values.push_back(types[i]->kind == Type::Kind::FixedBytes ? values[i].number << (256 - types[i]->bits)
                                                                             : values[i].number);
        result.success = true;
    }
    catch (Failure const&)
    {
        *m_state = *before;
    }
    // After a Failure the list of values is still empty, because it is filled only once run() has
    // returned.
    return result;
}

std::map<u256, u256> Model::storage() const
{
    Layout const layout(m_program);
    std::vector<TypePtr> types;
    for (StateVariable const& variable : m_program.state)
        types.push_back(variable.type);
    // The state variables are packed from slot 0 on, by the same rules as the fields of a struct.
    auto const [places, size] = layout.offsets(types);
    std::map<u256, u256> slots;
    for (size_t i = 0; i < types.size(); ++i)
        layout.write(*types[i], m_state->items[i], places[i].first, places[i].second, slots);
    // Writing a zero also creates an entry. Removing these makes a cleared slot look the same as
    // one that was never used.
    std::erase_if(slots, [](auto const& _slot) { return _slot.second == 0; });
    return slots;
}

} // namespace dev::test::differential
