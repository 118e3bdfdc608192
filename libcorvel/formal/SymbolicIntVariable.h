/*
 * Represents an integer variable of the program by solver constants of sort Int, which are
 * unbounded, so the limits of the program's type have to be asserted separately.
 */
#pragma once

#include <libcorvel/formal/SymbolicVariable.h>

namespace dev::corvel
{

class IntegerType;

class SymbolicIntVariable : public SymbolicVariable
{
public:
    SymbolicIntVariable(Declaration const& _declaration, smt::SolverInterface& _interface);

    void setZeroValue(int _seq) override;
    /// The type's range, as two assertions: lower bound first.
    void setUnknownValue(int _seq) override;
    smt::Expression valueAtSequence(int _seq) const override;

    static smt::Expression minValue(IntegerType const& _type);
    static smt::Expression maxValue(IntegerType const& _type);
};

} // namespace dev::corvel
