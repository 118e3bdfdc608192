#include <libcorvel/analysis/PostTypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>
#include <libcore/CycleDetector.h>

#include <vector>

using namespace std;

namespace dev::corvel
{

PostTypeChecker::PostTypeChecker(ErrorReporter& _errorReporter)
    : m_errorReporter(_errorReporter)
{
}

bool PostTypeChecker::check(ASTNode const& _astRoot)
{
    _astRoot.accept(*this);
    return Error::containsOnlyWarnings(m_errorReporter.errors());
}

bool PostTypeChecker::visit(ContractDefinition const&)
{
    internalAssert(!m_currentConstVariable, "");
    internalAssert(m_constVariableDependencies.empty(), "");
    return true;
}

void PostTypeChecker::endVisit(ContractDefinition const&)
{
    internalAssert(!m_currentConstVariable, "");
    for (VariableDeclaration const* constVariable : m_constVariables)
        if (VariableDeclaration const* identifier = findCycle(*constVariable))
            m_errorReporter.typeError(constVariable->location(), "The value of the constant " + constVariable->name() +
                                                                     " has a cyclic dependency via " + identifier->name() + ".");
    m_constVariables.clear();
    m_constVariableDependencies.clear();
    m_acyclicConstants.clear();
}

bool PostTypeChecker::visit(VariableDeclaration const& _variable)
{
    // The parameters of a constant's function type are declared inside it; they are no constants and leave the
    // current constant as it is.
    if (_variable.isConstant())
    {
        internalAssert(!m_currentConstVariable, "");
        m_currentConstVariable = &_variable;
        m_constVariables.push_back(&_variable);
    }
    return true;
}

void PostTypeChecker::endVisit(VariableDeclaration const& _variable)
{
    if (_variable.isConstant())
    {
        internalAssert(m_currentConstVariable == &_variable, "");
        m_currentConstVariable = nullptr;
    }
}

bool PostTypeChecker::visit(Identifier const& _identifier)
{
    addDependency(_identifier.annotation().referencedDeclaration);
    return true;
}

bool PostTypeChecker::visit(MemberAccess const& _memberAccess)
{
    // `C.c` names the constant as directly as `c` does, and is inlined the same way.
    if (auto const* typeType = dynamic_cast<TypeType const*>(_memberAccess.expression().annotation().type.get()))
        if (typeType->actualType()->category() == Type::Category::Contract)
            addDependency(_memberAccess.annotation().referencedDeclaration);
    return true;
}

void PostTypeChecker::addDependency(Declaration const* _declaration)
{
    if (!m_currentConstVariable)
        return;
    if (auto const* variable = dynamic_cast<VariableDeclaration const*>(_declaration))
        if (variable->isConstant())
            m_constVariableDependencies[m_currentConstVariable].insert(variable);
}

VariableDeclaration const* PostTypeChecker::findCycle(VariableDeclaration const& _constant)
{
    // A constant already finished without meeting a cycle reaches none, so running the detector on it again would
    // answer null; skipping it keeps a long chain linear.
    vector<VariableDeclaration const*> visited;
    auto visitor = [&](VariableDeclaration const& _variable, CycleDetector<VariableDeclaration>& _cycleDetector)
    {
        visited.push_back(&_variable);
        auto dependencies = m_constVariableDependencies.find(&_variable);
        if (dependencies == m_constVariableDependencies.end())
            return;
        for (VariableDeclaration const* dependency : dependencies->second)
            if (!m_acyclicConstants.count(dependency) && _cycleDetector.run(*dependency))
                return;
    };
    CycleDetector<VariableDeclaration> cycleDetector(visitor);
    VariableDeclaration const* result = cycleDetector.run(_constant);
    if (cycleDetector.depthExceeded())
        m_errorReporter.fatalTypeError(_constant.location(),
                                       "Cyclic constant definition (or maximum recursion depth exhausted).");
    if (!result)
        m_acyclicConstants.insert(visited.begin(), visited.end());
    return result;
}

} // namespace dev::corvel
