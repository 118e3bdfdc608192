// Low-level routines: emitted once per name, after the functions of the context.

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/CompilerUtils.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

// Gives a named low-level routine one body that its call sites share. A call slips a return label
// beneath its arguments and jumps to the routine's tag; the first request for a name also queues
// the generator, and appendMissingLowLevelFunctions later drains that queue.
void CompilerContext::callLowLevelFunction(std::string const& _name, unsigned _inArgs, unsigned _outArgs,
                                           LowLevelFunctionGenerator const& _generator)
{
    zol::AssemblyItem returnTag = pushNewTag();
    CompilerUtils(*this).moveIntoStack(_inArgs); // return input1 ... inputK
    *this << lowLevelFunctionTag(_name, _inArgs, _outArgs, _generator);
    appendJump(zol::AssemblyItem::JumpType::IntoFunction);
    // The tracked height still counts the label and the inputs here: with 2 in and 1 out it drops
    // by 2.
    adjustStackOffset(int(_outArgs) - 1 - int(_inArgs));
    *this << returnTag; // output1 ... outputM
}

zol::AssemblyItem CompilerContext::lowLevelFunctionTag(std::string const& _name, unsigned _inArgs, unsigned _outArgs,
                                                       LowLevelFunctionGenerator const& _generator)
{
    auto entry = m_lowLevelFunctions.find(_name);
    if (entry != m_lowLevelFunctions.end())
        return entry->second;
    zol::AssemblyItem tag = newTag().pushTag();
    // Registered before the body exists, so a generator that requests its own name finds this tag.
    // Later requests ignore their generator, so a name must stand for one body.
    m_lowLevelFunctions.emplace(_name, tag);
    m_lowLevelFunctionQueue.emplace(_name, _inArgs, _outArgs, _generator);
    return tag;
}

void CompilerContext::appendMissingLowLevelFunctions()
{
    while (!m_lowLevelFunctionQueue.empty())
    {
        // Copied before the pop destroys the entry; the generator may queue further routines,
        // which this loop then reaches.
        auto [name, inArgs, outArgs, generator] = m_lowLevelFunctionQueue.front();
        m_lowLevelFunctionQueue.pop();

        setStackOffset(int(inArgs) + 1); // return input1 ... inputK
        *this << m_lowLevelFunctions.at(name).tag();
        generator(*this);                             // return output1 ... outputM
        CompilerUtils(*this).moveToStackTop(outArgs); // output1 ... outputM return
        appendJump(zol::AssemblyItem::JumpType::OutOfFunction);
        internalAssert(stackHeight() == outArgs, "Invalid stack height in low-level function " + name + ".");
    }
}
