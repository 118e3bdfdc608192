/*
 * Walks a block tree and builds the chain of scopes in the analysis info, with an extra scope per
 * function for its parameters and return variables. m_currentScope is the cursor: a block or
 * function moves it to its own scope, visits its contents and moves it back to the enclosing one.
 * Labels, functions and variables register wherever it points. A clash is reported and makes the
 * result false, yet the walk goes on to the next statement so that later clashes are found too.
 */
#include <libplix/inlineasm/AsmScopeFiller.h>

#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmData.h>
#include <libplix/inlineasm/AsmScope.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

namespace dev::corvel::assembly
{

ScopeFiller::ScopeFiller(AsmAnalysisInfo& _info, ErrorReporter& _errorReporter)
    : m_info(_info)
    , m_errorReporter(_errorReporter)
{
    // The null key holds the root scope, which belongs to no block. If the info already has one,
    // it is reused with its names.
    m_currentScope = &scope(nullptr);
}

bool ScopeFiller::operator()(ExpressionStatement const& _expressionStatement)
{
    return std::visit(*this, _expressionStatement.expression);
}

bool ScopeFiller::operator()(Label const& _label)
{
    if (!m_currentScope->registerLabel(_label.name))
    {
        m_errorReporter.declarationError(_label.location, "Label name " + _label.name + " already taken in this scope.");
        return false;
    }
    return true;
}

bool ScopeFiller::operator()(VariableDeclaration const& _variableDeclaration)
{
    // The first clash ends the declaration: for a, b, c with b taken, a stays registered and c is
    // not tried.
    for (TypedName const& variable : _variableDeclaration.variables)
        if (!registerVariable(variable, _variableDeclaration.location, *m_currentScope))
            return false;
    return true;
}

bool ScopeFiller::operator()(FunctionDefinition const& _functionDefinition)
{
    bool success = true;
    std::vector<std::string> arguments;
    for (TypedName const& parameter : _functionDefinition.parameters)
        arguments.emplace_back(parameter.type);
    std::vector<std::string> returns;
    for (TypedName const& returnVariable : _functionDefinition.returnVariables)
        returns.emplace_back(returnVariable.type);
    // The name goes into the enclosing scope before the parameters are registered, so a parameter
    // named like its own function is a clash.
    if (!m_currentScope->registerFunction(_functionDefinition.name, std::move(arguments), std::move(returns)))
    {
        m_errorReporter.declarationError(_functionDefinition.location,
                                         "Function name " + _functionDefinition.name + " already taken in this scope.");
        success = false;
    }

    // The parameters have no block of their own in the tree, so an empty one serves as the key of
    // their scope. Storing it under the definition lets that scope be found again.
    auto virtualBlock = std::make_shared<Block const>();
    m_info.virtualBlocks[&_functionDefinition] = virtualBlock;
    // A block released by an earlier fill may have lived at this address: its scope must not be taken over.
    m_info.scopes.erase(virtualBlock.get());
    Scope& parameterScope = scope(virtualBlock.get());
    // Linked before the parameters are registered, because the clash check climbs superScope;
    // unlinked, a parameter could take an outer name unnoticed.
    parameterScope.superScope = m_currentScope;
    m_currentScope = &parameterScope;
    parameterScope.functionScope = true;

    for (TypedName const& parameter : _functionDefinition.parameters)
        if (!registerVariable(parameter, _functionDefinition.location, parameterScope))
            success = false;
    for (TypedName const& returnVariable : _functionDefinition.returnVariables)
        if (!registerVariable(returnVariable, _functionDefinition.location, parameterScope))
            success = false;

    // The body opens a further scope below parameterScope, so a local variable named like a
    // parameter is a clash.
    if (!(*this)(_functionDefinition.body))
        success = false;

    internalAssert(m_currentScope == &parameterScope, "");
    m_currentScope = parameterScope.superScope;
    return success;
}

bool ScopeFiller::operator()(If const& _if)
{
    return (*this)(_if.body);
}

bool ScopeFiller::operator()(Switch const& _switch)
{
    bool success = true;
    // The case bodies become sibling scopes, so two cases may declare the same name.
    for (Case const& _case : _switch.cases)
        if (!(*this)(_case.body))
            success = false;
    return success;
}

bool ScopeFiller::operator()(ForLoop const& _forLoop)
{
    Scope* originalScope = m_currentScope;
    bool success = true;
    if (!(*this)(_forLoop.pre))
        success = false;
    // Visiting the pre block has moved the cursor back out, so its scope is entered again. The
    // body and post blocks then become its children and can see the variables declared in pre.
    m_currentScope = &scope(&_forLoop.pre);
    if (!std::visit(*this, *_forLoop.condition))
        success = false;
    if (!(*this)(_forLoop.body))
        success = false;
    if (!(*this)(_forLoop.post))
        success = false;
    m_currentScope = originalScope;
    return success;
}

bool ScopeFiller::operator()(Block const& _block)
{
    bool success = true;
    Scope& blockScope = scope(&_block);
    blockScope.superScope = m_currentScope;
    m_currentScope = &blockScope;
    for (Statement const& statement : _block.statements)
        if (!std::visit(*this, statement))
            success = false;
    m_currentScope = blockScope.superScope;
    return success;
}

bool ScopeFiller::registerVariable(TypedName const& _name, SourceLocation const& _location, Scope& _scope)
{
    if (!_scope.registerVariable(_name.name, _name.type))
    {
        m_errorReporter.declarationError(_location, "Variable name " + _name.name + " already taken in this scope.");
        return false;
    }
    return true;
}

Scope& ScopeFiller::scope(Block const* _block)
{
    // Indexing inserts a null pointer for an unknown block, and the reference lets it be filled in
    // place. A known block gives the same scope again, which the for loop relies on.
    std::shared_ptr<Scope>& blockScope = m_info.scopes[_block];
    if (!blockScope)
        blockScope = std::make_shared<Scope>();
    return *blockScope;
}

} // namespace dev::corvel::assembly
