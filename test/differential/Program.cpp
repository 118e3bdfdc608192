/*
 * Builds and compares the types of a random program and prints a whole program as source text. The
 * type functions return new shared types that are not changed afterwards, and arrayType and
 * withLocation call each other so that nested arrays agree on their data location. Printing starts
 * in toSource, which runs a Printer over the structs, the state variables and then the functions,
 * going down from statements to expressions. Locals are referred to by index, so the printer has
 * to know the current function before it prints a body.
 */
#include <test/differential/Program.h>

#include <sstream>

namespace dev::test::differential
{

TypePtr integerType(bool _signed, unsigned _bits)
{
    auto type = std::make_shared<Type>();
    type->isSigned = _signed;
    type->bits = _bits;
    return type;
}

// The width has no effect on comparing, converting or naming a bool here, as those go by the kind
// alone.
TypePtr boolType()
{
    auto type = std::make_shared<Type>();
    type->kind = Type::Kind::Bool;
    type->bits = 8;
    return type;
}

// The size is kept in bits, so 4 bytes become 32 bits, and typeName divides by 8 again to print
// bytes4.
TypePtr fixedBytesType(unsigned _bytes)
{
    auto type = std::make_shared<Type>();
    type->kind = Type::Kind::FixedBytes;
    type->bits = 8 * _bytes;
    return type;
}

// Holds only the index of the struct, so its name and fields can be found only together with the
// program that defines it.
TypePtr structType(unsigned _index, Location _location)
{
    auto type = std::make_shared<Type>();
    type->kind = Type::Kind::Struct;
    type->structIndex = _index;
    type->location = _location;
    return type;
}

TypePtr arrayType(TypePtr const& _element, std::optional<unsigned> _length, Location _location)
{
    auto type = std::make_shared<Type>();
    type->kind = Type::Kind::Array;
    // Only the outer array of a storage pointer is a pointer; its elements are places in storage.
    // An array of uint8[] made as StoragePointer therefore gets elements located in Storage, while
    // for Memory the elements are in memory too.
    type->element = withLocation(_element, _location == Location::StoragePointer ? Location::Storage : _location);
    type->length = _length;
    type->location = _location;
    return type;
}

// Returns the same pointer when nothing has to change. Looking at the outer location is enough for
// arrays, because arrayType has already brought the elements in line. For a struct only the
// reference to it moves; the field types in its definition stay as declared.
TypePtr withLocation(TypePtr const& _type, Location _location)
{
    if (_type->isValue() || _type->location == _location)
        return _type;
    if (_type->kind == Type::Kind::Struct)
        return structType(_type->structIndex, _location);
    return arrayType(_type->element, _type->length, _location);
}

// Structs are equal only by index, so two definitions with identical fields still differ. Array
// lengths are compared as optionals: uint8[3] matches neither uint8[4] nor uint8[], while two
// dynamic arrays match if their elements do.
bool sameShape(Type const& _a, Type const& _b)
{
    if (_a.kind != _b.kind)
        return false;
    switch (_a.kind)
    {
    case Type::Kind::Integer:
        return _a.isSigned == _b.isSigned && _a.bits == _b.bits;
    case Type::Kind::Bool:
        return true;
    case Type::Kind::FixedBytes:
        return _a.bits == _b.bits;
    case Type::Kind::Struct:
        return _a.structIndex == _b.structIndex;
    case Type::Kind::Array:
        return _a.length == _b.length && sameShape(*_a.element, *_b.element);
    }
    return false;
}

// Types other than integers convert only to their own shape, whatever the data location; a bool
// and an integer never convert to each other.
bool implicitlyConvertible(Type const& _from, Type const& _to)
{
    if (!_from.isInteger() || !_to.isInteger())
        return sameShape(_from, _to);
    if (_to.bits < _from.bits)
        return false;
    // A signed source may be negative, so no unsigned type can take it, however wide.
    if (_from.isSigned)
        return _to.isSigned;
    // An unsigned value needs one more bit in a signed type. uint8 to int8 is refused, since 200
    // exceeds 127, but uint8 to int16 is accepted.
    return !_to.isSigned || _to.bits > _from.bits;
}

// The data location is left out, because declaration adds it where it is needed. Array suffixes
// are appended from the innermost element outwards, so three dynamic arrays of uint8 are named
// uint8[][3].
std::string typeName(Program const& _program, Type const& _type)
{
    switch (_type.kind)
    {
    case Type::Kind::Integer:
        return (_type.isSigned ? "int" : "uint") + std::to_string(_type.bits);
    case Type::Kind::Bool:
        return "bool";
    case Type::Kind::FixedBytes:
        return "bytes" + std::to_string(_type.bits / 8);
    case Type::Kind::Struct:
        return _program.structs.at(_type.structIndex).name;
    case Type::Kind::Array:
        return typeName(_program, *_type.element) + "[" + (_type.length ? std::to_string(*_type.length) : "") + "]";
    }
    return {};
}

namespace
{

// Indexed by the numeric value of Location, so the order has to follow that enum: Storage,
// StoragePointer, Memory.
std::string const c_locationNames[] = {"", " storage", " memory"};

// Statements are written straight to the stream, while expressions are returned as strings so that
// they can be nested in one another. The stream is never cleared, so one printer serves for one
// call of print.
class Printer
{
public:
    explicit Printer(Program const& _program)
        : m_program(_program)
    {
    }

    std::string print()
    {
        m_out << "pragma corvel >=0.0;\ncontract C {\n";
        for (StructDefinition const& definition : m_program.structs)
        {
            m_out << "    struct " << definition.name << " {";
            for (auto const& [name, type] : definition.fields)
                m_out << " " << typeName(m_program, *type) << " " << name << ";";
            m_out << " }\n";
        }
        for (StateVariable const& variable : m_program.state)
            m_out << "    " << typeName(m_program, *variable.type) << " " << variable.name << ";\n";
        // The entry is recognised by its address as the last element, not by its name; it alone
        // becomes public.
        for (Function const& function : m_program.functions)
            printFunction(function, &function == &m_program.functions.back());
        m_out << "}\n";
        return m_out.str();
    }

private:
    std::string declaration(Local const& _local) const
    {
        std::string text = typeName(m_program, *_local.type);
        if (!_local.type->isValue())
            text += c_locationNames[int(_local.type->location)];
        return text + " " + _local.name;
    }

    void printFunction(Function const& _function, bool _entry)
    {
        // Statements and expressions look up their locals through this pointer, so it must be set
        // before the body is printed.
        m_function = &_function;
        m_out << "    function " << _function.name << "(";
        for (unsigned i = 0; i < _function.parameters; ++i)
            m_out << (i ? ", " : "") << declaration(_function.locals[i]);
        m_out << ") " << (_entry ? "public" : "internal") << " returns (";
        for (size_t i = 0; i < _function.returns.size(); ++i)
        {
            m_out << (i ? ", " : "") << typeName(m_program, *_function.returns[i]);
            // Named return variables follow the parameters among the locals: with two parameters,
            // the second return value is local 3.
            if (_function.namedReturns)
                m_out << " " << _function.locals.at(_function.parameters + i).name;
        }
        m_out << ") {\n";
        for (StatementPtr const& statement : _function.body)
            printStatement(*statement, 2);
        m_out << "    }\n";
    }

    // The opening brace continues the current line and no newline follows the closing one, so that
    // the caller can append an else or a while condition. The depth is that of the statement
    // owning the block; its contents go one level deeper.
    void printBlock(std::vector<StatementPtr> const& _body, unsigned _depth)
    {
        m_out << "{\n";
        for (StatementPtr const& statement : _body)
            printStatement(*statement, _depth + 1);
        m_out << std::string(4 * _depth, ' ') << "}";
    }

    void printStatement(Statement const& _statement, unsigned _depth)
    {
        std::string const indent(4 * _depth, ' ');
        m_out << indent;
        switch (_statement.kind)
        {
        case Statement::Kind::Expression:
            m_out << expression(*_statement.expression) << ";\n";
            break;
        case Statement::Kind::Declaration:
            m_out << declaration(m_function->locals.at(_statement.local));
            if (_statement.expression)
                m_out << " = " << expression(*_statement.expression);
            m_out << ";\n";
            break;
        case Statement::Kind::Block:
            printBlock(_statement.body, _depth);
            m_out << "\n";
            break;
        case Statement::Kind::If:
            m_out << "if (" << expression(*_statement.expression) << ") ";
            printBlock(_statement.body, _depth);
            if (!_statement.otherwise.empty())
            {
                m_out << " else ";
                printBlock(_statement.otherwise, _depth);
            }
            m_out << "\n";
            break;
        case Statement::Kind::For:
            // The initial value, the condition and the loop expression are all dereferenced, so a
            // for loop must have all three.
            m_out << "for (" << declaration(m_function->locals.at(_statement.local)) << " = " << expression(*_statement.initial)
                  << "; " << expression(*_statement.expression) << "; " << expression(*_statement.next) << ") ";
            printBlock(_statement.body, _depth);
            m_out << "\n";
            break;
        case Statement::Kind::While:
            m_out << "while (" << expression(*_statement.expression) << ") ";
            printBlock(_statement.body, _depth);
            m_out << "\n";
            break;
        case Statement::Kind::DoWhile:
            m_out << "do ";
            printBlock(_statement.body, _depth);
            m_out << " while (" << expression(*_statement.expression) << ");\n";
            break;
        case Statement::Kind::Break:
            m_out << "break;\n";
            break;
        case Statement::Kind::Continue:
            m_out << "continue;\n";
            break;
        case Statement::Kind::Return:
            m_out << "return";
            // A single value is written without parentheses, several as a tuple, and none leaves a
            // plain return.
            if (_statement.values.size() == 1)
                m_out << " " << expression(*_statement.values.front());
            else if (!_statement.values.empty())
            {
                m_out << " (";
                for (size_t i = 0; i < _statement.values.size(); ++i)
                    m_out << (i ? ", " : "") << expression(*_statement.values[i]);
                m_out << ")";
            }
            m_out << ";\n";
            break;
        }
    }

    // The separator depends on the starting index rather than on zero, so a list that begins in
    // the middle of the operands gets no leading comma.
    std::string list(std::vector<ExpressionPtr> const& _operands, size_t _from = 0) const
    {
        std::string text;
        for (size_t i = _from; i < _operands.size(); ++i)
            text += (i > _from ? ", " : "") + expression(*_operands[i]);
        return text;
    }

    // Operators, conditionals, assignments and increments are put in parentheses, so the text
    // keeps the shape of the tree without regard to precedence. A missing operand makes the lookup
    // throw.
    std::string expression(Expression const& _expression) const
    {
        auto const operand = [&](size_t _i) { return expression(*_expression.operands.at(_i)); };
        switch (_expression.kind)
        {
        case Expression::Kind::Literal:
            if (_expression.type->kind == Type::Kind::Bool)
                return _expression.value ? "true" : "false";
            // A bare 5 takes its type from its surroundings; otherwise the type is spelled out, as
            // in uint8(5).
            if (_expression.bare)
                return _expression.value.str();
            return typeName(m_program, *_expression.type) + "(" + _expression.value.str() + ")";
        case Expression::Kind::Variable:
            if (_expression.variable.scope == Variable::Scope::State)
                return m_program.state.at(_expression.variable.index).name;
            return m_function->locals.at(_expression.variable.index).name;
        case Expression::Kind::Member:
        {
            // The static type of the base gives the struct, and the index of the expression picks
            // the field within it.
            Type const& base = *_expression.operands.at(0)->type;
            return operand(0) + "." + m_program.structs.at(base.structIndex).fields.at(_expression.index).first;
        }
        case Expression::Kind::Index:
            return operand(0) + "[" + operand(1) + "]";
        case Expression::Kind::Length:
            return operand(0) + ".length";
        case Expression::Kind::Unary:
            return "(" + _expression.op + operand(0) + ")";
        case Expression::Kind::Binary:
            return "(" + operand(0) + " " + _expression.op + " " + operand(1) + ")";
        case Expression::Kind::Conditional:
            return "(" + operand(0) + " ? " + operand(1) + " : " + operand(2) + ")";
        case Expression::Kind::Conversion:
            return typeName(m_program, *_expression.type) + "(" + operand(0) + ")";
        case Expression::Kind::Call:
            return m_program.functions.at(_expression.index).name + "(" + list(_expression.operands) + ")";
        case Expression::Kind::StructConstruction:
            return m_program.structs.at(_expression.index).name + "(" + list(_expression.operands) + ")";
        case Expression::Kind::NewArray:
            return "new " + typeName(m_program, *_expression.type) + "(" + operand(0) + ")";
        case Expression::Kind::InlineArray:
            return "[" + list(_expression.operands) + "]";
        case Expression::Kind::Assignment:
            return "(" + operand(0) + " " + _expression.op + " " + operand(1) + ")";
        case Expression::Kind::TupleAssignment:
        {
            // The index counts the places. With two places, four operands print as (a, b) = (x,
            // y), and three operands print as (a, b) = g(), the last one being the call.
            size_t const count = _expression.index;
            std::vector<ExpressionPtr> const places(_expression.operands.begin(), _expression.operands.begin() + long(count));
            if (_expression.operands.size() == count + 1)
                return "(" + list(places) + ") = " + operand(count);
            return "(" + list(places) + ") = (" + list(_expression.operands, count) + ")";
        }
        case Expression::Kind::IncDec:
            return _expression.prefix ? "(" + _expression.op + operand(0) + ")" : "(" + operand(0) + _expression.op + ")";
        case Expression::Kind::Delete:
            return "delete " + operand(0);
        case Expression::Kind::Push:
            return operand(0) + ".push(" + operand(1) + ")";
        case Expression::Kind::Require:
            return "require(" + operand(0) + ")";
        }
        return {};
    }

    Program const& m_program;
    // Null until the first function is printed.
    Function const* m_function = nullptr;
    std::ostringstream m_out;
};

} // namespace

// Each call uses a new printer, so the text starts empty and depends only on the program.
std::string toSource(Program const& _program)
{
    return Printer(_program).print();
}

} // namespace dev::test::differential
