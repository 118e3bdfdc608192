#include <libcorvel/analysis/SyntaxChecker.h>

#include <libcorvel/analysis/SemVerHandler.h>
#include <libcorvel/ast/AST.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <vector>

using namespace std;

namespace dev::corvel
{

SyntaxChecker::SyntaxChecker(ErrorReporter& _errorReporter, string _compilerVersion)
    : m_errorReporter(_errorReporter)
    , m_compilerVersion(std::move(_compilerVersion))
{
}

bool SyntaxChecker::checkSyntax(ASTNode const& _astRoot)
{
    _astRoot.accept(*this);
    return Error::containsOnlyWarnings(m_errorReporter.errors());
}

bool SyntaxChecker::v050() const
{
    return m_sourceUnit && m_sourceUnit->annotation().enabledFeatures.count(ExperimentalFeature::V050);
}

void SyntaxChecker::deprecated(SourceLocation const& _location, string const& _description)
{
    if (v050())
        m_errorReporter.syntaxError(_location, _description);
    else
        m_errorReporter.warning(_location, _description);
}

bool SyntaxChecker::visit(SourceUnit const& _sourceUnit)
{
    m_versionPragmaFound = false;
    m_sourceUnit = &_sourceUnit;
    return true;
}

void SyntaxChecker::endVisit(SourceUnit const& _sourceUnit)
{
    if (!m_versionPragmaFound)
    {
        string message = "Source file does not specify required compiler version!";
        SemVerVersion const version(m_compilerVersion);
        if (!version.isPrerelease())
            message += "Consider adding \"pragma corvel ^" + to_string(version.major()) + "." + to_string(version.minor()) + "." +
                       to_string(version.patch()) + ";\"";
        m_errorReporter.warning(_sourceUnit.location(), message);
    }
    // Nothing visited outside a unit may be judged by the features of this one.
    m_sourceUnit = nullptr;
}

bool SyntaxChecker::visit(PragmaDirective const& _pragma)
{
    // `front` below needs a first entry, and both helpers drop the first entry of each list, so
    // the two lists have to run in parallel.
    internalAssert(!_pragma.tokens().empty(), "");
    internalAssert(_pragma.tokens().size() == _pragma.literals().size(), "");
    string const& name = _pragma.literals().front();
    if (_pragma.tokens().front() != Token::Identifier)
        m_errorReporter.syntaxError(_pragma.location(), "Invalid pragma \"" + name + "\"");
    else if (name == "experimental")
        checkPragmaExperimental(_pragma);
    else if (name == "corvel")
        checkPragmaVersion(_pragma);
    else
        m_errorReporter.syntaxError(_pragma.location(), "Unknown pragma \"" + name + "\"");
    return true;
}

void SyntaxChecker::checkPragmaExperimental(PragmaDirective const& _pragma)
{
    internalAssert(m_sourceUnit, "");
    vector<string> const arguments(_pragma.literals().begin() + 1, _pragma.literals().end());
    if (arguments.empty())
    {
        m_errorReporter.syntaxError(_pragma.location(), "Experimental feature name is missing.");
        return;
    }
    if (arguments.size() > 1)
    {
        m_errorReporter.syntaxError(_pragma.location(), "Stray arguments.");
        return;
    }
    string const& literal = arguments.front();
    auto feature = ExperimentalFeatureNames.find(literal);
    // The order of the tests matters: an empty name gets its own message, and `feature` is
    // dereferenced only once it is known not to be the end iterator.
    if (literal.empty())
        m_errorReporter.syntaxError(_pragma.location(), "Empty experimental feature name is invalid.");
    else if (feature == ExperimentalFeatureNames.end())
        m_errorReporter.syntaxError(_pragma.location(), "Unsupported experimental feature name.");
    else if (m_sourceUnit->annotation().enabledFeatures.count(feature->second))
        m_errorReporter.syntaxError(_pragma.location(), "Duplicate experimental feature name.");
    else
    {
        // The annotation outlives this walk, so later passes read the feature from it. Features
        // that only affect analysis are enabled without the warning about live deployments.
        m_sourceUnit->annotation().enabledFeatures.insert(feature->second);
        if (!ExperimentalFeatureOnlyAnalysis.count(feature->second))
            m_errorReporter.warning(_pragma.location(),
                                    "Experimental features are turned on. Do not use experimental features on live deployments.");
    }
}

void SyntaxChecker::checkPragmaVersion(PragmaDirective const& _pragma)
{
    vector<Token::Value> const tokens(_pragma.tokens().begin() + 1, _pragma.tokens().end());
    vector<string> const literals(_pragma.literals().begin() + 1, _pragma.literals().end());
    SemVerMatchExpression const expression = SemVerMatchExpressionParser(tokens, literals).parse();
    if (!expression.matches(SemVerVersion(m_compilerVersion)))
        m_errorReporter.syntaxError(_pragma.location(),
                                    "Source file requires different compiler version (current compiler is " + m_compilerVersion +
                                        " - note that nightly builds are considered to be strictly less than the "
                                        "released version");
    m_versionPragmaFound = true;
}

bool SyntaxChecker::visit(ModifierDefinition const&)
{
    // Starts each modifier afresh, so that a placeholder in an earlier modifier does not count for
    // this one.
    m_placeholderFound = false;
    return true;
}

void SyntaxChecker::endVisit(ModifierDefinition const& _modifier)
{
    if (!m_placeholderFound)
        m_errorReporter.syntaxError(_modifier.body().location(), "Modifier body does not contain '_'.");
    m_placeholderFound = false;
}

bool SyntaxChecker::visit(WhileStatement const&)
{
    // A depth and not a flag, because loops nest: when an inner loop ends, the depth falls from 2
    // to 1 and a "break" after it still belongs to the outer loop.
    ++m_inLoopDepth;
    return true;
}

void SyntaxChecker::endVisit(WhileStatement const&)
{
    --m_inLoopDepth;
}

bool SyntaxChecker::visit(ForStatement const&)
{
    ++m_inLoopDepth;
    return true;
}

void SyntaxChecker::endVisit(ForStatement const&)
{
    --m_inLoopDepth;
}

bool SyntaxChecker::visit(Continue const& _continueStatement)
{
    if (m_inLoopDepth <= 0)
        m_errorReporter.syntaxError(_continueStatement.location(), "\"continue\" has to be in a \"for\" or \"while\" loop.");
    return true;
}

bool SyntaxChecker::visit(Break const& _breakStatement)
{
    if (m_inLoopDepth <= 0)
        m_errorReporter.syntaxError(_breakStatement.location(), "\"break\" has to be in a \"for\" or \"while\" loop.");
    return true;
}

bool SyntaxChecker::visit(Throw const& _throwStatement)
{
    deprecated(_throwStatement.location(), "\"throw\" is deprecated in favour of \"revert()\", \"require()\" and \"assert()\".");
    return true;
}

bool SyntaxChecker::visit(UnaryOperation const& _operation)
{
    if (_operation.getOperator() == Token::Add)
        deprecated(_operation.location(), "Use of unary + is deprecated.");
    return true;
}

bool SyntaxChecker::visit(PlaceholderStatement const&)
{
    // A placeholder at any depth of the body will do, for instance inside an "if"; the flag is
    // read when the modifier is left.
    m_placeholderFound = true;
    return true;
}

bool SyntaxChecker::visit(FunctionDefinition const& _function)
{
    bool const v050 = this->v050();
    // Silent without "v0.5.0", unlike the two checks that follow, which then warn.
    if (v050 && _function.noVisibilitySpecified())
        m_errorReporter.syntaxError(_function.location(), "No visibility specified.");

    if (_function.isOldStyleConstructor())
    {
        if (v050)
            m_errorReporter.syntaxError(_function.location(),
                                        "Functions are not allowed to have the same name as the contract. If you intend "
                                        "this to be a constructor, use \"constructor(...) { ... }\" to define it.");
        else
            m_errorReporter.warning(_function.location(),
                                    "Defining constructors as functions with the same name as the contract is deprecated. "
                                    "Use \"constructor(...) { ... }\" instead.");
    }
    if (!_function.isImplemented() && !_function.modifiers().empty())
    {
        if (v050)
            m_errorReporter.syntaxError(_function.location(), "Functions without implementation cannot have modifiers.");
        else
            m_errorReporter.warning(_function.location(), "Modifiers of functions without implementation are ignored.");
    }
    // Stays a warning in both modes, since the name alone does not make the function invalid.
    if (_function.name() == "constructor")
        m_errorReporter.warning(_function.location(),
                                "This function is named \"constructor\" but is not the constructor of the contract. If "
                                "you intend this to be a constructor, use \"constructor(...) { ... }\" without the "
                                "\"function\" keyword to define it.");
    return true;
}

bool SyntaxChecker::visit(FunctionTypeName const& _node)
{
    // Only named parameters are reported, one warning for each, with or without "v0.5.0".
    for (auto const& parameter : _node.parameterTypes())
        if (!parameter->name().empty())
            m_errorReporter.warning(parameter->location(), "Naming function type parameters is deprecated.");
    for (auto const& parameter : _node.returnParameterTypes())
        if (!parameter->name().empty())
            m_errorReporter.warning(parameter->location(), "Naming function type return parameters is deprecated.");
    return true;
}

bool SyntaxChecker::visit(VariableDeclaration const& _declaration)
{
    // A declaration without a type name is one written with "var".
    if (!_declaration.typeName())
        deprecated(_declaration.location(), "Use of the \"var\" keyword is deprecated.");
    return true;
}

bool SyntaxChecker::visit(StructDefinition const& _struct)
{
    if (_struct.members().empty())
    {
        // The two modes differ in wording, so `deprecated`, which takes a single text, does not
        // fit here.
        if (v050())
            m_errorReporter.syntaxError(_struct.location(), "Defining empty structs is disallowed.");
        else
            m_errorReporter.warning(_struct.location(), "Defining empty structs is deprecated.");
    }
    return true;
}

} // namespace dev::corvel
