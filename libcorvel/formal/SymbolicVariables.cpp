/*
 * Implements the integer and boolean variables on top of a solver interface. Both request one
 * constant per SSA index, named by uniqueSymbol, and their setters assert facts about that
 * constant. Declaration and solver are held by reference, so both must outlive the variable.
 */
#include <libcorvel/formal/SymbolicBoolVariable.h>
#include <libcorvel/formal/SymbolicIntVariable.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/types/IntegerType.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

// Lets the constructors below test the category without reading through a missing type.
Type::Category categoryOf(Declaration const& _declaration)
{
    internalAssert(_declaration.type(), "");
    return _declaration.type()->category();
}

} // namespace

SymbolicVariable::SymbolicVariable(Declaration const& _declaration, smt::SolverInterface& _interface)
    : m_declaration(_declaration)
    , m_interface(_interface)
{
}

std::string SymbolicVariable::uniqueSymbol(int _seq) const
{
    // The id separates variables that share a name: x with id 7 at index 2 becomes x_7_2.
    return m_declaration.name() + "_" + std::to_string(m_declaration.id()) + "_" + std::to_string(_seq);
}

SymbolicIntVariable::SymbolicIntVariable(Declaration const& _declaration, smt::SolverInterface& _interface)
    : SymbolicVariable(_declaration, _interface)
{
    internalAssert(categoryOf(_declaration) == Type::Category::Integer, "");
}

smt::Expression SymbolicIntVariable::valueAtSequence(int _seq) const
{
    return m_interface.newInteger(uniqueSymbol(_seq));
}

void SymbolicIntVariable::setZeroValue(int _seq)
{
    // The cast selects the constructor; a plain 0 would convert to bool and to size_t equally
    // well, and the call would be ambiguous.
    m_interface.addAssertion(valueAtSequence(_seq) == smt::Expression(size_t(0)));
}

void SymbolicIntVariable::setUnknownValue(int _seq)
{
    // The constructor has already asserted the Integer category; a cast to a reference throws if
    // the type does not match.
    auto const& type = dynamic_cast<IntegerType const&>(*m_declaration.type());
    // For a type running from 0 to 255, x_7_2 gets (>= x_7_2 0) and (<= x_7_2 255).
    m_interface.addAssertion(valueAtSequence(_seq) >= minValue(type));
    m_interface.addAssertion(valueAtSequence(_seq) <= maxValue(type));
}

smt::Expression SymbolicIntVariable::minValue(IntegerType const& _type)
{
    return smt::Expression(_type.minValue());
}

smt::Expression SymbolicIntVariable::maxValue(IntegerType const& _type)
{
    return smt::Expression(_type.maxValue());
}

SymbolicBoolVariable::SymbolicBoolVariable(Declaration const& _declaration, smt::SolverInterface& _interface)
    : SymbolicVariable(_declaration, _interface)
{
    internalAssert(categoryOf(_declaration) == Type::Category::Bool, "");
}

smt::Expression SymbolicBoolVariable::valueAtSequence(int _seq) const
{
    return m_interface.newBool(uniqueSymbol(_seq));
}

void SymbolicBoolVariable::setZeroValue(int _seq)
{
    m_interface.addAssertion(valueAtSequence(_seq) == smt::Expression(false));
}
