/*
 * Turns syntax tree nodes back into assembly text. Each AsmPrinter overload passes its node to
 * print, which runs a new Writer over it and returns the Writer's buffer. The Writer visits
 * itself: compound nodes call its overloads for their children, and all of them append to the same
 * m_text. m_plix adds types to names and literals and rules out the node kinds that Plix lacks.
 */
#include <libplix/inlineasm/AsmPrinter.h>

#include <libplix/inlineasm/AsmData.h>
#include <libplix/inlineasm/AsmParser.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>

namespace dev::corvel::assembly
{

namespace
{

/// Prints into one buffer. Every line break inside a block is followed by four spaces per enclosing block, so
/// nesting costs nothing beyond the indentation itself.
class Writer
{
public:
    explicit Writer(bool _plix)
        : m_plix(_plix)
    {
    }

    // Moves the buffer out, so this is the last call on a writer.
    std::string release() { return std::move(m_text); }

    void operator()(assembly::Instruction const& _instruction)
    {
        // Plix has no instructions; such a node in a Plix tree is an internal error and not
        // something to print.
        internalAssert(!m_plix, "");
        m_text += mnemonic(_instruction.instruction);
    }
    void operator()(Literal const& _literal)
    {
        switch (_literal.kind)
        {
        case LiteralKind::Number:
            // The source text is kept as it is, so 0x10 is not turned into 16.
            m_text += _literal.value;
            break;
        case LiteralKind::Boolean:
            m_text += _literal.value == "true" ? "true" : "false";
            break;
        case LiteralKind::String:
            writeString(_literal.value);
            break;
        }
        writeType(_literal.type);
    }
    void operator()(Identifier const& _identifier) { m_text += _identifier.name; }
    void operator()(FunctionalInstruction const& _instruction)
    {
        internalAssert(!m_plix, "");
        m_text += mnemonic(_instruction.instruction);
        // The parentheses are written even without arguments, as the stricter flavours require
        // them.
        writeArguments(_instruction.arguments);
    }
    // Adds nothing of its own, so an expression reads the same as a statement and as an argument.
    void operator()(ExpressionStatement const& _statement) { std::visit(*this, _statement.expression); }
    void operator()(Label const& _label)
    {
        internalAssert(!m_plix, "");
        m_text += _label.name;
        m_text += ':';
    }
    void operator()(StackAssignment const& _assignment)
    {
        internalAssert(!m_plix, "");
        m_text += "=: ";
        m_text += _assignment.variableName.name;
    }
    void operator()(Assignment const& _assignment)
    {
        // The value is a pointer that is dereferenced below, so it must be set, and a list without
        // targets would give no valid assignment.
        internalAssert(!_assignment.variableNames.empty() && _assignment.value, "");
        writeList(_assignment.variableNames, [&](Identifier const& _name) { m_text += _name.name; });
        m_text += " := ";
        std::visit(*this, *_assignment.value);
    }
    void operator()(VariableDeclaration const& _declaration)
    {
        m_text += "let ";
        writeTypedNames(_declaration.variables);
        // A null value means a declaration without initialiser, which ends after the names.
        if (_declaration.value)
        {
            m_text += " := ";
            std::visit(*this, *_declaration.value);
        }
    }
    void operator()(FunctionDefinition const& _function)
    {
        m_text += "function ";
        m_text += _function.name;
        m_text += '(';
        writeTypedNames(_function.parameters);
        m_text += ')';
        if (!_function.returnVariables.empty())
        {
            m_text += " -> ";
            writeTypedNames(_function.returnVariables);
        }
        // The body's brace goes on its own line at the current depth and so lines up with the
        // "function" keyword.
        newLine();
        (*this)(_function.body);
    }
    void operator()(FunctionCall const& _call)
    {
        m_text += _call.functionName.name;
        writeArguments(_call.arguments);
    }
    void operator()(If const& _if)
    {
        internalAssert(_if.condition, "");
        m_text += "if ";
        std::visit(*this, *_if.condition);
        newLine();
        (*this)(_if.body);
    }
    void operator()(Switch const& _switch)
    {
        internalAssert(_switch.expression, "");
        m_text += "switch ";
        std::visit(*this, *_switch.expression);
        // Cases do not raise m_indentation, so "case" and "default" line up with "switch". A null
        // value marks the default branch.
        for (Case const& _case : _switch.cases)
        {
            newLine();
            if (_case.value)
            {
                m_text += "case ";
                (*this)(*_case.value);
                m_text += ' ';
            }
            else
                m_text += "default ";
            (*this)(_case.body);
        }
    }
    void operator()(ForLoop const& _forLoop)
    {
        // The parts are written in the order parseForLoop reads them: pre, condition, post, body.
        internalAssert(_forLoop.condition, "");
        m_text += "for ";
        (*this)(_forLoop.pre);
        newLine();
        std::visit(*this, *_forLoop.condition);
        newLine();
        (*this)(_forLoop.post);
        newLine();
        (*this)(_forLoop.body);
    }
    void operator()(Block const& _block)
    {
        m_text += '{';
        ++m_indentation;
        for (Statement const& statement : _block.statements)
        {
            newLine();
            std::visit(*this, statement);
        }
        // Lowered before the last line break, so the closing brace returns to the depth of the
        // line that opened the block. A block holding only x prints as "{", then x after four
        // spaces, then "}"; an empty one as two lines.
        --m_indentation;
        newLine();
        m_text += '}';
    }

private:
    // Parser::instructionNames supplies one spelling per opcode, so source written with "sha3"
    // prints as "keccak256". Opcodes that table leaves out, the pushes and JUMPDEST, fall back to
    // their lower-cased instruction name.
    static std::string mnemonic(corvel::Instruction _instruction)
    {
        auto const& names = Parser::instructionNames();
        if (auto name = names.find(_instruction); name != names.end())
            return name->second;
        return toLowerAscii(instructionInfo(_instruction).name);
    }

    void newLine()
    {
        m_text += '\n';
        // At depth 2 this appends eight spaces; at depth 0 none.
        m_text.append(4 * m_indentation, ' ');
    }

    void writeType(std::string const& _type)
    {
        if (m_plix)
        {
            m_text += ':';
            m_text += _type;
        }
    }

    // Calls _write for each item and puts the separator in front of all but the first, so three
    // items get two separators and an empty list writes nothing.
    template<class T, class Write>
    void writeList(std::vector<T> const& _items, Write const& _write)
    {
        for (size_t i = 0; i < _items.size(); ++i)
        {
            if (i > 0)
                m_text += ", ";
            _write(_items[i]);
        }
    }

    // Gives "a, b" normally and "a:t, b:t" in Plix, the form parseTypedName reads.
    void writeTypedNames(TypedNameList const& _names)
    {
        writeList(_names,
                  [&](TypedName const& _name)
                  {
                      m_text += _name.name;
                      writeType(_name.type);
                  });
    }

    void writeArguments(std::vector<Expression> const& _arguments)
    {
        m_text += '(';
        writeList(_arguments, [&](Expression const& _argument) { std::visit(*this, _argument); });
        m_text += ')';
    }

    /// Escapes byte by byte, so that the text holds no line break and reads back to the same bytes.
    void writeString(std::string const& _value)
    {
        static char const c_hexDigits[] = "0123456789abcdef";
        m_text += '"';
        for (char c : _value)
        {
            // char may be signed. Without this cast a byte such as 0xe9 could be negative, and the
            // shift below would give a negative index into c_hexDigits.
            auto const byte = static_cast<unsigned char>(c);
            switch (byte)
            {
            case '\\':
                m_text += "\\\\";
                break;
            case '"':
                m_text += "\\\"";
                break;
            case '\b':
                m_text += "\\b";
                break;
            case '\f':
                m_text += "\\f";
                break;
            case '\n':
                m_text += "\\n";
                break;
            case '\r':
                m_text += "\\r";
                break;
            case '\t':
                m_text += "\\t";
                break;
            case '\v':
                m_text += "\\v";
                break;
            default:
                // Covers the remaining control characters, 0x7f and all bytes above it. For 0xe9
                // the high half gives e and the low half 9, so "\xe9" is written; a multi-byte
                // UTF-8 character becomes one such escape per byte.
                if (byte < 0x20 || byte >= 0x7f)
                {
                    m_text += "\\x";
                    m_text += c_hexDigits[byte >> 4];
                    m_text += c_hexDigits[byte & 0xf];
                }
                else
                    m_text += c;
            }
        }
        m_text += '"';
    }

    // Fixed for the writer's lifetime, so nested nodes follow the same dialect as the root.
    bool m_plix = false;
    // Number of blocks currently open; it is back at zero once the root node is printed.
    size_t m_indentation = 0;
    std::string m_text;
};

// Uses a new Writer for each call, so no text or indentation carries over and the node is printed
// as a root at depth zero.
template<class Node>
std::string print(bool _plix, Node const& _node)
{
    Writer writer(_plix);
    writer(_node);
    return writer.release();
}

} // namespace

std::string AsmPrinter::operator()(assembly::Instruction const& _instruction) const
{
    return print(m_plix, _instruction);
}

std::string AsmPrinter::operator()(Literal const& _literal) const
{
    return print(m_plix, _literal);
}

std::string AsmPrinter::operator()(Identifier const& _identifier) const
{
    return print(m_plix, _identifier);
}

std::string AsmPrinter::operator()(FunctionalInstruction const& _functionalInstruction) const
{
    return print(m_plix, _functionalInstruction);
}

// The text is that of the expression alone, with no terminator.
std::string AsmPrinter::operator()(ExpressionStatement const& _expressionStatement) const
{
    return print(m_plix, _expressionStatement);
}

std::string AsmPrinter::operator()(Label const& _label) const
{
    return print(m_plix, _label);
}

std::string AsmPrinter::operator()(StackAssignment const& _stackAssignment) const
{
    return print(m_plix, _stackAssignment);
}

std::string AsmPrinter::operator()(Assignment const& _assignment) const
{
    return print(m_plix, _assignment);
}

std::string AsmPrinter::operator()(VariableDeclaration const& _variableDeclaration) const
{
    return print(m_plix, _variableDeclaration);
}

std::string AsmPrinter::operator()(FunctionDefinition const& _functionDefinition) const
{
    return print(m_plix, _functionDefinition);
}

std::string AsmPrinter::operator()(FunctionCall const& _functionCall) const
{
    return print(m_plix, _functionCall);
}

std::string AsmPrinter::operator()(If const& _if) const
{
    return print(m_plix, _if);
}

// The cases are printed as part of their switch, one after another on lines of their own.
std::string AsmPrinter::operator()(Switch const& _switch) const
{
    return print(m_plix, _switch);
}

std::string AsmPrinter::operator()(ForLoop const& _forLoop) const
{
    return print(m_plix, _forLoop);
}

// The text ends with the closing brace, without a line break after it.
std::string AsmPrinter::operator()(Block const& _block) const
{
    return print(m_plix, _block);
}

} // namespace dev::corvel::assembly
