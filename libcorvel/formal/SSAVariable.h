#pragma once

#include <libcorvel/ast/types/Type.h>
#include <libcorvel/formal/SymbolicVariable.h>

#include <memory>

namespace dev::corvel
{

/// A program variable in SSA form. Copies keep their own current index but share the counter of the next free
/// index, so two branches never draw the same index of one variable.
class SSAVariable
{
public:
    SSAVariable(Declaration const& _declaration, smt::SolverInterface& _interface);

    /// Detaches this copy from the counter it shared.
    void resetIndex();
    int index() const { return m_currentSequenceCounter; }
    int next() const { return *m_nextFreeSequenceCounter; }
    int operator++();

    smt::Expression operator()() const { return valueAtSequence(m_currentSequenceCounter); }
    smt::Expression operator()(int _seq) const { return valueAtSequence(_seq); }
    smt::Expression valueAtSequence(int _seq) const { return (*m_symbolicVar)(_seq); }

    void setZeroValue() { m_symbolicVar->setZeroValue(m_currentSequenceCounter); }
    void setUnknownValue() { m_symbolicVar->setUnknownValue(m_currentSequenceCounter); }

    static bool isSupportedType(Type::Category _category) { return isInteger(_category) || isBool(_category); }
    static bool isInteger(Type::Category _category) { return _category == Type::Category::Integer; }
    static bool isBool(Type::Category _category) { return _category == Type::Category::Bool; }

private:
    std::shared_ptr<SymbolicVariable> m_symbolicVar;
    int m_currentSequenceCounter = 0;
    std::shared_ptr<int> m_nextFreeSequenceCounter;
};

} // namespace dev::corvel
