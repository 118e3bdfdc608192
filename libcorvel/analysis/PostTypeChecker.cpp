#include <libcorvel/analysis/PostTypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>
#include <libcore/CycleDetector.h>

#include <algorithm>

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
    m_acyclicHeights.clear();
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
    // A constant finished before without meeting a cycle reaches none, so searching below it again would answer
    // null; skipping it keeps a long chain linear. Its height tells whether that search would have gone deeper
    // than the detector allows, which makes the answer independent of the order of the declarations.
    if (m_acyclicHeights.count(&_constant))
        return nullptr;
    auto const tooDeep = [&]() {
        m_errorReporter.fatalTypeError(_constant.location(),
                                       "Cyclic constant definition (or maximum recursion depth exhausted).");
    };
    size_t depth = 0;
    auto visitor = [&](VariableDeclaration const& _variable, CycleDetector<VariableDeclaration>& _cycleDetector)
    {
        ++depth;
        size_t height = 1;
        bool cycleFound = false;
        if (auto dependencies = m_constVariableDependencies.find(&_variable); dependencies != m_constVariableDependencies.end())
            for (VariableDeclaration const* dependency : dependencies->second)
            {
                auto known = m_acyclicHeights.find(dependency);
                if (known == m_acyclicHeights.end())
                {
                    if (_cycleDetector.run(*dependency))
                    {
                        cycleFound = true;
                        break;
                    }
                    known = m_acyclicHeights.find(dependency);
                    internalAssert(known != m_acyclicHeights.end(), "");
                }
                else if (depth + known->second > CycleDetector<VariableDeclaration>::c_maxDepth)
                    tooDeep();
                height = max(height, known->second + 1);
            }
        --depth;
        if (!cycleFound)
            m_acyclicHeights[&_variable] = height;
    };
    CycleDetector<VariableDeclaration> cycleDetector(visitor);
    VariableDeclaration const* result = cycleDetector.run(_constant);
    if (cycleDetector.depthExceeded())
        tooDeep();
    return result;
}

} // namespace dev::corvel
