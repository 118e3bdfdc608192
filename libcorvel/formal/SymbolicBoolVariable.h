#pragma once

#include <libcorvel/formal/SymbolicVariable.h>

namespace dev::corvel
{

class SymbolicBoolVariable : public SymbolicVariable
{
public:
    SymbolicBoolVariable(Declaration const& _declaration, smt::SolverInterface& _interface);

    void setZeroValue(int _seq) override;
    /// Every boolean value is in range: nothing to assert.
    void setUnknownValue(int) override {}
    smt::Expression valueAtSequence(int _seq) const override;
};

} // namespace dev::corvel
