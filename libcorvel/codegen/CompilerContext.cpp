/*
 * Gathers the code of one assembly and tracks what generation needs to address it: operator<< and
 * the append helpers add items, while local variables are kept as positions from the bottom of the
 * stack, measured against the assembly's own deposit. The positions are therefore right only as
 * long as the deposit matches the code appended so far. Pushing and popping syntax-tree nodes sets
 * the source location that later items carry, and optimise comes last, when the code is complete.
 */
#include <libcorvel/codegen/CompilerContext.h>

#include <libcorvel/ast/AST.h>

#include <libcore/Assertions.h>

#include <json/json.h>

using namespace dev;
using namespace dev::corvel;

CompilerContext::CompilerContext(OrvixVersion _orvixVersion, CompilerContext* _runtimeContext)
    : m_assembly(std::make_shared<zol::Assembly>())
    , m_orvixVersion(_orvixVersion)
    , m_runtimeContext(_runtimeContext)
    , m_abiFunctions(_orvixVersion)
{
    // The assembly is shared, not copied, so code that the runtime context receives later still
    // ends up in this sub-assembly.
    if (m_runtimeContext)
        m_runtimeSub = size_t(m_assembly->newSub(m_runtimeContext->m_assembly).data());
}

CompilerContext::~CompilerContext() = default;

std::string CompilerContext::assemblyString(zol::StringMap const& _sourceCodes) const
{
    return m_assembly->assemblyString(_sourceCodes);
}

Json::Value CompilerContext::assemblyJSON(zol::StringMap const& _sourceCodes) const
{
    return m_assembly->assemblyJSON(_sourceCodes);
}

CompilerContext& CompilerContext::operator<<(zol::AssemblyItem const& _item)
{
    m_assembly->append(_item);
    return *this;
}

CompilerContext& CompilerContext::operator<<(Instruction _instruction)
{
    m_assembly->append(zol::AssemblyItem(_instruction));
    return *this;
}

CompilerContext& CompilerContext::operator<<(u256 const& _value)
{
    m_assembly->append(zol::AssemblyItem(_value));
    return *this;
}

CompilerContext& CompilerContext::appendJump(zol::AssemblyItem::JumpType _jumpType)
{
    zol::AssemblyItem item(Instruction::JUMP);
    item.setJumpType(_jumpType);
    return *this << item;
}

unsigned CompilerContext::stackHeight() const
{
    internalAssert(m_assembly->deposit() >= 0, "");
    return unsigned(m_assembly->deposit());
}

void CompilerContext::addVariable(Declaration const& _declaration, unsigned _offsetToCurrent)
{
    internalAssert(m_assembly->deposit() >= 0 && stackHeight() >= _offsetToCurrent, "");
    // With 5 slots in use, offset 0 records position 5, the slot the next push fills, and offset 2
    // records 3, the second slot from the top.
    m_localVariables[&_declaration].push_back(stackHeight() - _offsetToCurrent);
}

void CompilerContext::removeVariable(Declaration const& _declaration)
{
    auto entry = m_localVariables.find(&_declaration);
    internalAssert(entry != m_localVariables.end() && !entry->second.empty(), "");
    entry->second.pop_back();
    // isLocalVariable tests only for the key, so an empty list must not stay behind.
    if (entry->second.empty())
        m_localVariables.erase(entry);
}

bool CompilerContext::isLocalVariable(Declaration const* _declaration) const
{
    return m_localVariables.count(_declaration);
}

unsigned CompilerContext::baseStackOffsetOfVariable(Declaration const& _declaration) const
{
    auto entry = m_localVariables.find(&_declaration);
    internalAssert(entry != m_localVariables.end(), "Variable not found on stack.");
    internalAssert(!entry->second.empty(), "");
    return entry->second.back();
}

unsigned CompilerContext::baseToCurrentStackOffset(unsigned _baseOffset) const
{
    // The last -1 makes the top slot 0: at height 6, position 5 gives 0 and position 2 gives 3.
    // The position must lie below the height, as the arithmetic is unsigned.
    return stackHeight() - _baseOffset - 1;
}

unsigned CompilerContext::currentToBaseStackOffset(unsigned _offset) const
{
    // The same formula inverts itself: at height 6, offset 3 gives position 2 again.
    return stackHeight() - _offset - 1;
}

void CompilerContext::addStateVariable(VariableDeclaration const& _declaration, u256 const& _storageOffset, unsigned _byteOffset)
{
    m_stateVariables[&_declaration] = {_storageOffset, _byteOffset};
}

std::pair<u256, unsigned> CompilerContext::storageLocationOfVariable(Declaration const& _declaration) const
{
    auto entry = m_stateVariables.find(&_declaration);
    internalAssert(entry != m_stateVariables.end(), "Variable not found in storage.");
    return entry->second;
}

void CompilerContext::pushVisitedNodes(ASTNode const* _node)
{
    m_visitedNodes.push(_node);
    updateSourceLocation();
}

void CompilerContext::popVisitedNodes()
{
    m_visitedNodes.pop();
    updateSourceLocation();
}

void CompilerContext::resetVisitedNodes(ASTNode const* _node)
{
    // Enclosing nodes are dropped, so a later pop of the new node leaves the stack empty and the
    // location empty with it.
    m_visitedNodes = {};
    m_visitedNodes.push(_node);
    updateSourceLocation();
}

void CompilerContext::updateSourceLocation()
{
    m_assembly->setSourceLocation(currentSourceLocation());
}

SourceLocation CompilerContext::currentSourceLocation() const
{
    return m_visitedNodes.empty() ? SourceLocation() : m_visitedNodes.top()->location();
}

CompilerContext& CompilerContext::appendInvalid()
{
    return *this << Instruction::INVALID;
}

CompilerContext& CompilerContext::appendConditionalInvalid()
{
    *this << Instruction::ISZERO;
    // ISZERO turns the test round: a condition of 0 becomes 1 and jumps past INVALID, any other
    // value becomes 0 and falls into it.
    zol::AssemblyItem afterInvalid = appendConditionalJump();
    *this << Instruction::INVALID;
    return *this << afterInvalid;
}

CompilerContext& CompilerContext::appendRevert()
{
    return *this << u256(0) << u256(0) << Instruction::REVERT;
}

CompilerContext& CompilerContext::appendConditionalRevert(bool _forwardReturnData)
{
    if (_forwardReturnData && m_orvixVersion.supportsReturndata())
        appendInlineAssembly(R"({
    if condition {
        returndatacopy(0, 0, returndatasize())
        revert(0, returndatasize())
    }
})",
                             {"condition"});
    else
        appendInlineAssembly(R"({
    if condition { revert(0, 0) }
})",
                             {"condition"});
    // The assembly block only reads the top slot under the name condition, so it has to be dropped
    // here.
    return *this << Instruction::POP;
}

CompilerContext& CompilerContext::appendDeployTimeIdentity()
{
    return *this << zol::AssemblyItem(zol::PushDeployTimeIdentity, 0);
}

CompilerContext& CompilerContext::appendLibraryIdentity(std::string const& _libraryName)
{
    m_assembly->appendLibraryIdentity(_libraryName);
    return *this;
}

void CompilerContext::optimise(bool _fullOptimisationsEnabled, unsigned _runs)
{
    m_assembly->optimise(_fullOptimisationsEnabled, m_orvixVersion, true, _runs);
}
