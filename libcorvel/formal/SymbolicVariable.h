#pragma once

#include <libcorvel/formal/SolverInterface.h>

#include <string>

namespace dev::corvel
{

class Declaration;

/// One program variable on the solver's side: names, declares and constrains the constant of each SSA index.
class SymbolicVariable
{
public:
    SymbolicVariable(Declaration const& _declaration, smt::SolverInterface& _interface);
    virtual ~SymbolicVariable() = default;

    smt::Expression operator()(int _seq) const { return valueAtSequence(_seq); }
    std::string uniqueSymbol(int _seq) const;

    virtual void setZeroValue(int _seq) = 0;
    virtual void setUnknownValue(int _seq) = 0;
    /// Declares the constant again at every call.
    virtual smt::Expression valueAtSequence(int _seq) const = 0;

protected:
    Declaration const& m_declaration;
    smt::SolverInterface& m_interface;
};

} // namespace dev::corvel
