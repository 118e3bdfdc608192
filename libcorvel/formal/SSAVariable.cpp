/*
 * Starts a variable at index 0 with an integer or boolean symbolic counterpart and hands out later
 * indices. Other type categories fail an assertion, so isSupportedType should be asked first.
 */
#include <libcorvel/formal/SSAVariable.h>

#include <libcorvel/formal/SymbolicBoolVariable.h>
#include <libcorvel/formal/SymbolicIntVariable.h>

#include <libcorvel/ast/AST.h>

#include <libcore/Assertions.h>

using namespace dev::corvel;

SSAVariable::SSAVariable(Declaration const& _declaration, smt::SolverInterface& _interface)
{
    resetIndex();
    internalAssert(_declaration.type(), "");
    Type::Category category = _declaration.type()->category();
    if (isInteger(category))
        m_symbolicVar = std::make_shared<SymbolicIntVariable>(_declaration, _interface);
    else if (isBool(category))
        m_symbolicVar = std::make_shared<SymbolicBoolVariable>(_declaration, _interface);
    else
        internalAssert(false, "");
}

void SSAVariable::resetIndex()
{
    m_currentSequenceCounter = 0;
    // A new counter rather than a changed one, so copies holding the old one are unaffected.
    m_nextFreeSequenceCounter = std::make_shared<int>(1);
}

int SSAVariable::operator++()
{
    // With the shared counter at 4, a copy at index 1 moves to 4, not 2.
    m_currentSequenceCounter = (*m_nextFreeSequenceCounter)++;
    return m_currentSequenceCounter;
}
