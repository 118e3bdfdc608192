#pragma once

#include <libplix/inlineasm/AsmDataForward.h>

#include <string>

namespace dev::corvel::assembly
{

/// Turns a tree back into source text that parses to an equal tree. The typed form writes every literal and
/// declared name with its type and has no instructions, labels or stack assignments. Locations are ignored, so
/// equal trees print equally. Each block indents its statements by four spaces.
class AsmPrinter
{
public:
    explicit AsmPrinter(bool _plix = false)
        : m_plix(_plix)
    {
    }

    std::string operator()(assembly::Instruction const& _instruction) const;
    std::string operator()(Literal const& _literal) const;
    std::string operator()(Identifier const& _identifier) const;
    std::string operator()(FunctionalInstruction const& _functionalInstruction) const;
    std::string operator()(ExpressionStatement const& _expressionStatement) const;
    std::string operator()(Label const& _label) const;
    std::string operator()(StackAssignment const& _stackAssignment) const;
    std::string operator()(Assignment const& _assignment) const;
    std::string operator()(VariableDeclaration const& _variableDeclaration) const;
    std::string operator()(FunctionDefinition const& _functionDefinition) const;
    std::string operator()(FunctionCall const& _functionCall) const;
    std::string operator()(If const& _if) const;
    std::string operator()(Switch const& _switch) const;
    std::string operator()(ForLoop const& _forLoop) const;
    std::string operator()(Block const& _block) const;

private:
    bool m_plix = false;
};

} // namespace dev::corvel::assembly
