/*
 * Prints a syntax tree as indented text, one title line for each printed node, followed by
 * optional lines for type, gas and source. The tree drives the walk: print hands the printer to
 * the root, each visit writes its lines and enters a deeper level, and the matching endVisit
 * leaves it. The indentation level is thus shared state that stays right as long as these calls
 * pair up. Output goes through writeLine to a stream that is set just for the duration of print.
 */
#include <libcorvel/outputs/ASTPrinter.h>

#include <libcorvel/ast/types/Type.h>

#include <json/json.h>

#include <sstream>

using namespace std;

namespace dev::corvel
{

namespace
{

// Adds the quotes and nothing else; quotes within the text are not escaped.
string inQuotes(string const& _text)
{
    return "\"" + _text + "\"";
}

} // namespace

// Keeps a pointer to the root, so the tree has to outlive the printer. An empty source text is
// allowed and turns off the source lines.
ASTPrinter::ASTPrinter(ASTNode const& _ast, string const& _source, GasMap const& _gasCosts)
    : m_source(_source)
    , m_ast(&_ast)
    , m_gasCosts(_gasCosts)
{
}

void ASTPrinter::print(ostream& _stream)
{
    // The stream must be set before the walk, as writeLine dereferences it, and is forgotten
    // afterwards so that no pointer to the caller's stream is kept.
    m_ostream = &_stream;
    m_ast->accept(*this);
    m_ostream = nullptr;
}

// Common path for nodes without a type. The level is entered last, so the detail lines are
// indented like their title and just the children move in. The result of goDeeper is the visit's
// answer to the walk.
bool ASTPrinter::writeNode(ASTNode const& _node, string const& _line)
{
    writeLine(_line);
    printSourcePart(_node);
    return goDeeper();
}

// As writeNode, with the type line placed between the title and the gas and source lines.
bool ASTPrinter::writeExpression(Expression const& _node, string const& _line)
{
    writeLine(_line);
    printType(_node);
    printSourcePart(_node);
    return goDeeper();
}

void ASTPrinter::printSourcePart(ASTNode const& _node)
{
    // The lookup is by node address, so gas figures match only when they were collected from this
    // same tree and not from a second parse of the same text. A node without a figure gets no
    // line.
    if (auto it = m_gasCosts.find(&_node); it != m_gasCosts.end())
    {
        // Going through a stream lets the cost type format itself, whatever number type it is.
        ostringstream figure;
        figure << it->second;
        writeLine("   Gas costs: " + figure.str());
    }
    if (!m_source.empty())
    {
        // Offsets are half-open: start 4 and end 9 take the five characters from index 4, and an
        // end equal to the text size is still inside. The sign is checked before the casts, which
        // would turn a negative offset into a huge one.
        SourceLocation const& location = _node.location();
        // A node whose offsets lie outside the text (none does in a tree parsed from it) shows an empty excerpt.
        bool const inside =
            location.start >= 0 && location.end >= location.start && static_cast<size_t>(location.end) <= m_source.size();
        string excerpt =
            inside ? m_source.substr(static_cast<size_t>(location.start), static_cast<size_t>(location.end - location.start))
                   : string();
        // The quoting routine reads a C string, so the excerpt ends at its first NUL.
        writeLine("   Source: " + Json::valueToQuotedString(excerpt.c_str()));
    }
}

void ASTPrinter::printType(Expression const& _expression)
{
    writeTypeLine(_expression.annotation().type);
}

// Takes a type and not a node, so variable declarations, which are not expressions, can use it
// too. A null type is reported as unknown, so a tree can be printed before its types are settled.
void ASTPrinter::writeTypeLine(TypePointer const& _type)
{
    writeLine(_type ? "   Type: " + _type->toString(false) : string("   Type unknown."));
}

string ASTPrinter::indentation() const
{
    // Two spaces for each level. Detail lines bring three more in their own text: at level 2 a
    // title starts after 4 spaces and its source line after 7.
    return string(static_cast<size_t>(m_indentation) * 2, ' ');
}

void ASTPrinter::writeLine(string const& _line)
{
    *m_ostream << indentation() << _line << '\n';
}

bool ASTPrinter::visit(PragmaDirective const& _node)
{
    return writeNode(_node, "PragmaDirective");
}

bool ASTPrinter::visit(ImportDirective const& _node)
{
    return writeNode(_node, "ImportDirective " + inQuotes(_node.path()));
}

bool ASTPrinter::visit(ContractDefinition const& _node)
{
    return writeNode(_node, "ContractDefinition " + inQuotes(_node.name()));
}

bool ASTPrinter::visit(InheritanceSpecifier const& _node)
{
    return writeNode(_node, "InheritanceSpecifier");
}

bool ASTPrinter::visit(UsingForDirective const& _node)
{
    return writeNode(_node, "UsingForDirective");
}

bool ASTPrinter::visit(StructDefinition const& _node)
{
    return writeNode(_node, "StructDefinition " + inQuotes(_node.name()));
}

bool ASTPrinter::visit(EnumDefinition const& _node)
{
    // Enum definitions and their values write just the title, without gas or source lines. They
    // still have to go deeper, because their endVisit goes shallower regardless.
    writeLine("EnumDefinition " + inQuotes(_node.name()));
    return goDeeper();
}

bool ASTPrinter::visit(EnumValue const& _node)
{
    writeLine("EnumValue " + inQuotes(_node.name()));
    return goDeeper();
}

bool ASTPrinter::visit(ParameterList const& _node)
{
    return writeNode(_node, "ParameterList");
}

bool ASTPrinter::visit(FunctionDefinition const& _node)
{
    // The suffixes are independent: a public view function f is shown as "f" - public - const.
    // Pure functions get no const mark, unlike in the JSON output, where pure counts as constant.
    return writeNode(_node, "FunctionDefinition " + inQuotes(_node.name()) + (_node.isPublic() ? " - public" : "") +
                                (_node.stateMutability() == StateMutability::View ? " - const" : ""));
}

bool ASTPrinter::visit(VariableDeclaration const& _node)
{
    // Does by hand what writeExpression does, since that takes an Expression and a declaration is
    // not one.
    writeLine("VariableDeclaration " + inQuotes(_node.name()));
    writeTypeLine(_node.annotation().type);
    printSourcePart(_node);
    return goDeeper();
}

bool ASTPrinter::visit(ModifierDefinition const& _node)
{
    return writeNode(_node, "ModifierDefinition " + inQuotes(_node.name()));
}

bool ASTPrinter::visit(ModifierInvocation const& _node)
{
    // The first name() gives the identifier node, the second its text.
    return writeNode(_node, "ModifierInvocation " + inQuotes(_node.name()->name()));
}

bool ASTPrinter::visit(EventDefinition const& _node)
{
    return writeNode(_node, "EventDefinition " + inQuotes(_node.name()));
}

bool ASTPrinter::visit(ElementaryTypeName const& _node)
{
    return writeNode(_node, "ElementaryTypeName " + _node.typeName().toString());
}

bool ASTPrinter::visit(UserDefinedTypeName const& _node)
{
    string path;
    // The dot goes before each segment but the first, recognised by the path still being empty: A
    // and B give A.B.
    for (auto const& segment : _node.namePath())
        path += (path.empty() ? "" : ".") + segment;
    return writeNode(_node, "UserDefinedTypeName " + inQuotes(path));
}

bool ASTPrinter::visit(WhileStatement const& _node)
{
    // Both loops arrive at this one visit and differ just in the title.
    return writeNode(_node, _node.isDoWhile() ? "DoWhileStatement" : "WhileStatement");
}

bool ASTPrinter::visit(Assignment const& _node)
{
    // The explicit string is needed because Token::toString gives a char pointer, and two
    // character pointers cannot be joined with +.
    return writeExpression(_node, string("Assignment using operator ") + Token::toString(_node.assignmentOperator()));
}

bool ASTPrinter::visit(UnaryOperation const& _node)
{
    // The position is spelled out because ++x and x++ have the same operator: the titles read
    // UnaryOperation (prefix) ++ and UnaryOperation (postfix) ++.
    return writeExpression(_node, string("UnaryOperation (") + (_node.isPrefixOperation() ? "prefix" : "postfix") + ") " +
                                      Token::toString(_node.getOperator()));
}

bool ASTPrinter::visit(BinaryOperation const& _node)
{
    return writeExpression(_node, string("BinaryOperation using operator ") + Token::toString(_node.getOperator()));
}

bool ASTPrinter::visit(MemberAccess const& _node)
{
    return writeExpression(_node, "MemberAccess to member " + _node.memberName());
}

bool ASTPrinter::visit(Identifier const& _node)
{
    return writeExpression(_node, "Identifier " + _node.name());
}

bool ASTPrinter::visit(ElementaryTypeNameExpression const& _node)
{
    return writeExpression(_node, "ElementaryTypeNameExpression " + _node.typeName().toString());
}

bool ASTPrinter::visit(Literal const& _node)
{
    // Some tokens have no fixed text and give a null pointer, which must not reach the string
    // concatenation; a placeholder is shown instead.
    char const* token = Token::toString(_node.token());
    return writeExpression(_node, string("Literal, token: ") + (token ? token : "[no token]") + " value: " + _node.value());
}

bool ASTPrinter::visit(FunctionTypeName const& _node)
{
    return writeNode(_node, "FunctionTypeName");
}

bool ASTPrinter::visit(Mapping const& _node)
{
    return writeNode(_node, "Mapping");
}

bool ASTPrinter::visit(ArrayTypeName const& _node)
{
    return writeNode(_node, "ArrayTypeName");
}

bool ASTPrinter::visit(InlineAssembly const& _node)
{
    // Shown as a single node; the assembly code itself is visible through the source line.
    return writeNode(_node, "InlineAssembly");
}

bool ASTPrinter::visit(Block const& _node)
{
    return writeNode(_node, "Block");
}

bool ASTPrinter::visit(PlaceholderStatement const& _node)
{
    return writeNode(_node, "PlaceholderStatement");
}

bool ASTPrinter::visit(IfStatement const& _node)
{
    // The branches are not labelled. They follow as children one level in, in the order the tree
    // visits them.
    return writeNode(_node, "IfStatement");
}

bool ASTPrinter::visit(ForStatement const& _node)
{
    return writeNode(_node, "ForStatement");
}

bool ASTPrinter::visit(Continue const& _node)
{
    return writeNode(_node, "Continue");
}

bool ASTPrinter::visit(Break const& _node)
{
    return writeNode(_node, "Break");
}

bool ASTPrinter::visit(Return const& _node)
{
    return writeNode(_node, "Return");
}

bool ASTPrinter::visit(Throw const& _node)
{
    return writeNode(_node, "Throw");
}

bool ASTPrinter::visit(EmitStatement const& _node)
{
    return writeNode(_node, "EmitStatement");
}

bool ASTPrinter::visit(VariableDeclarationStatement const& _node)
{
    // The declared variables and any initial value appear as children with lines of their own.
    return writeNode(_node, "VariableDeclarationStatement");
}

bool ASTPrinter::visit(ExpressionStatement const& _node)
{
    return writeNode(_node, "ExpressionStatement");
}

bool ASTPrinter::visit(Conditional const& _node)
{
    return writeExpression(_node, "Conditional");
}

bool ASTPrinter::visit(TupleExpression const& _node)
{
    return writeExpression(_node, "TupleExpression");
}

bool ASTPrinter::visit(FunctionCall const& _node)
{
    // Callee and arguments follow as child nodes, so this title does not name the function.
    return writeExpression(_node, "FunctionCall");
}

bool ASTPrinter::visit(NewExpression const& _node)
{
    return writeExpression(_node, "NewExpression");
}

bool ASTPrinter::visit(IndexAccess const& _node)
{
    return writeExpression(_node, "IndexAccess");
}

// Every end visit leaves the level its visit entered.
void ASTPrinter::endVisit(PragmaDirective const&)
{
    // Each visit above needs such a counterpart. A node type that went deeper without one would
    // push every later line further to the right.
    goShallower();
}

void ASTPrinter::endVisit(ImportDirective const&)
{
    goShallower();
}

void ASTPrinter::endVisit(ContractDefinition const&)
{
    goShallower();
}

void ASTPrinter::endVisit(InheritanceSpecifier const&)
{
    goShallower();
}

void ASTPrinter::endVisit(UsingForDirective const&)
{
    goShallower();
}

void ASTPrinter::endVisit(StructDefinition const&)
{
    goShallower();
}

void ASTPrinter::endVisit(EnumDefinition const&)
{
    // Needed although the matching visit does not use writeNode, since it calls goDeeper directly.
    goShallower();
}

void ASTPrinter::endVisit(EnumValue const&)
{
    goShallower();
}

void ASTPrinter::endVisit(ParameterList const&)
{
    goShallower();
}

void ASTPrinter::endVisit(FunctionDefinition const&)
{
    goShallower();
}

void ASTPrinter::endVisit(VariableDeclaration const&)
{
    // Also pairs with a direct goDeeper call, made after the type and source lines.
    goShallower();
}

void ASTPrinter::endVisit(ModifierDefinition const&)
{
    goShallower();
}

void ASTPrinter::endVisit(ModifierInvocation const&)
{
    goShallower();
}

void ASTPrinter::endVisit(EventDefinition const&)
{
    goShallower();
}

void ASTPrinter::endVisit(ElementaryTypeName const&)
{
    goShallower();
}

void ASTPrinter::endVisit(UserDefinedTypeName const&)
{
    goShallower();
}

void ASTPrinter::endVisit(FunctionTypeName const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Mapping const&)
{
    goShallower();
}

void ASTPrinter::endVisit(ArrayTypeName const&)
{
    goShallower();
}

void ASTPrinter::endVisit(InlineAssembly const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Block const&)
{
    goShallower();
}

void ASTPrinter::endVisit(PlaceholderStatement const&)
{
    goShallower();
}

void ASTPrinter::endVisit(IfStatement const&)
{
    goShallower();
}

void ASTPrinter::endVisit(WhileStatement const&)
{
    // Serves while and do-while loops alike, as their visit does.
    goShallower();
}

void ASTPrinter::endVisit(ForStatement const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Continue const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Break const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Return const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Throw const&)
{
    goShallower();
}

void ASTPrinter::endVisit(EmitStatement const&)
{
    goShallower();
}

void ASTPrinter::endVisit(VariableDeclarationStatement const&)
{
    goShallower();
}

void ASTPrinter::endVisit(ExpressionStatement const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Conditional const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Assignment const&)
{
    goShallower();
}

void ASTPrinter::endVisit(TupleExpression const&)
{
    goShallower();
}

void ASTPrinter::endVisit(UnaryOperation const&)
{
    goShallower();
}

void ASTPrinter::endVisit(BinaryOperation const&)
{
    goShallower();
}

void ASTPrinter::endVisit(FunctionCall const&)
{
    goShallower();
}

void ASTPrinter::endVisit(NewExpression const&)
{
    goShallower();
}

void ASTPrinter::endVisit(MemberAccess const&)
{
    goShallower();
}

void ASTPrinter::endVisit(IndexAccess const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Identifier const&)
{
    goShallower();
}

void ASTPrinter::endVisit(ElementaryTypeNameExpression const&)
{
    goShallower();
}

void ASTPrinter::endVisit(Literal const&)
{
    // Leaves such as literals enter and leave a level too, even with no child to indent, which
    // keeps the pairing rule the same for every node printed here.
    goShallower();
}

} // namespace dev::corvel
