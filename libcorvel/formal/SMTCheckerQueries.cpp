/*
 * Asks the solver about the current point of the walk and turns the answers into warnings. A
 * question is asserted in a temporary frame together with the path condition, checked and dropped
 * again, so it does not mix with the facts gathered so far. All queries go through
 * checkSatisfiableAndGenerateModel, which turns a solver exception into an Error result, so that
 * the pop after each check is still reached. Model values come back as text in the order of the
 * requested terms, and whole numbers among them are rewritten in the compiler's own format.
 */
#include <libcorvel/formal/SMTChecker.h>

#include <libcorvel/formal/SymbolicIntVariable.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>
#include <string_view>

using namespace dev;
using namespace dev::corvel;

namespace
{

std::string const c_loopNote =
    "\nNote that some information is erased after the execution of loops.\nYou can re-introduce information using require().";

/// An optional minus sign, then "0x" and hex digits, or "0" and octal digits, or decimal digits not starting with 0.
bool isWholeNumber(std::string_view _text)
{
    if (_text.starts_with('-'))
        _text.remove_prefix(1);
    if (_text.starts_with("0x"))
        return _text.size() > 2 && std::all_of(_text.begin() + 2, _text.end(), isAsciiHexDigit);
    // Text such as 08 fails here and is left alone, since bigint reads a leading 0 as octal and
    // would throw on the 8. A plain 0 passes as octal zero.
    if (_text.starts_with('0'))
        return std::all_of(_text.begin(), _text.end(), [](char _c) { return '0' <= _c && _c <= '7'; });
    return !_text.empty() && std::all_of(_text.begin(), _text.end(), isAsciiDigit);
}

/// A model value that reads as a whole number, written the way the compiler writes numbers; any other text as it is.
std::string formatModelValue(std::string const& _value)
{
    if (!isWholeNumber(_value))
        return _value;
    // For -0x10 the sign is cut off, 0x10 is read as 16, and the result is negated to -16.
    bool negative = _value.front() == '-';
    bigint number(negative ? _value.substr(1) : _value);
    return formatNumber(negative ? bigint(-number) : number);
}

} // namespace

// Satisfiable means that the facts so far allow a run which reaches this point with _condition
// true, and the model supplies the example values. Unsatisfiable needs no warning.
void SMTChecker::checkCondition(smt::Expression const& _condition, SourceLocation const& _location,
                                std::string const& _description, std::string const& _additionalValueName,
                                smt::Expression* _additionalValue)
{
    m_solver->push();
    addPathConjoinedExpression(_condition);

    // The two lists must grow together, because the message pairs names and values by index.
    std::vector<smt::Expression> expressionsToEvaluate;
    std::vector<std::string> expressionNames;
    // Without a callback the check fails whatever it asks, and the frame with the terms is dropped below.
    if (m_currentFunction && m_hasSolver)
    {
        if (_additionalValue)
        {
            expressionsToEvaluate.push_back(*_additionalValue);
            expressionNames.push_back(_additionalValueName);
        }
        auto addVariable = [&](VariableDeclaration const& _variable)
        {
            if (knownVariable(_variable))
            {
                expressionsToEvaluate.push_back(currentValue(_variable));
                expressionNames.push_back(_variable.name());
            }
        };
        for (auto const& parameter : m_currentFunction->parameters())
            addVariable(*parameter);
        for (VariableDeclaration const* variable : m_currentFunction->localVariables())
            addVariable(*variable);
        // m_stateVariables only says which variables to list; the versions come from m_variables,
        // so the values are those at this point.
        for (auto const& entry : m_stateVariables)
            if (knownVariable(*entry.first))
            {
                expressionsToEvaluate.push_back(currentValue(*entry.first));
                expressionNames.push_back(entry.first->name());
            }
    }

    auto [result, values] = checkSatisfiableAndGenerateModel(expressionsToEvaluate);
    std::string loopComment = m_loopExecuted ? c_loopNote : "";

    switch (result)
    {
    case smt::CheckResult::Satisfiable:
    {
        std::string message = _description + " happens here";
        if (m_currentFunction)
        {
            // A value that merely repeats the name of its own term says nothing and is left out
            // below.
            message += " for:\n";
            // A model with fewer values than terms shows only those it has.
            for (size_t i = 0; i < std::min(values.size(), expressionNames.size()); ++i)
                if (values[i] != expressionsToEvaluate[i].name)
                    message += "  " + expressionNames[i] + " = " + values[i] + "\n";
        }
        else
            message += ".";
        m_errorReporter.warning(_location, message + loopComment);
        break;
    }
    case smt::CheckResult::Unsatisfiable:
        break;
    case smt::CheckResult::Unknown:
        m_errorReporter.warning(_location, _description + " might happen here." + loopComment);
        break;
    case smt::CheckResult::Error:
        m_errorReporter.warning(_location, "Error trying to invoke SMT solver.");
        break;
    default:
        internalAssert(false, "");
    }
    m_solver->pop();
}

// Works on the exact value: for uint8 the bounds are 0 and 255, so 300 makes the second query
// satisfiable and is shown as "value = 300". Each bound has a query of its own because each has
// its own message and example.
void SMTChecker::checkUnderOverflow(smt::Expression _value, IntegerType const& _type, SourceLocation const& _location)
{
    checkCondition(_value < SymbolicIntVariable::minValue(_type), _location,
                   "Underflow (resulting value less than " + formatNumber(_type.minValue()) + ")", "value", &_value);
    checkCondition(_value > SymbolicIntVariable::maxValue(_type), _location,
                   "Overflow (resulting value larger than " + formatNumber(_type.maxValue()) + ")", "value", &_value);
}

void SMTChecker::checkBooleanNotConstant(Expression const& _condition, std::string const& _description)
{
    // A literal is plainly constant, as in while (true), and is not reported.
    if (dynamic_cast<Literal const*>(&_condition))
        return;

    m_solver->push();
    addPathConjoinedExpression(expr(_condition));
    smt::CheckResult positiveResult = checkSatisfiable();
    m_solver->pop();

    // The negation gets a frame of its own; asserted beside the condition, the two would
    // contradict each other.
    m_solver->push();
    addPathConjoinedExpression(!expr(_condition));
    smt::CheckResult negatedResult = checkSatisfiable();
    m_solver->pop();

    using smt::CheckResult;
    // After require(x > 5), the test x > 3 is satisfiable and its negation is not, so the warning
    // says it is always true. If neither can hold, the facts on this path contradict each other
    // and the condition is never reached.
    if (positiveResult == CheckResult::Error || negatedResult == CheckResult::Error)
        m_errorReporter.warning(_condition.location(), "Error trying to invoke SMT solver.");
    else if (positiveResult == CheckResult::Satisfiable && negatedResult == CheckResult::Satisfiable)
        return;
    else if (positiveResult == CheckResult::Unsatisfiable && negatedResult == CheckResult::Unsatisfiable)
        m_errorReporter.warning(_condition.location(), "Condition unreachable.");
    else if (positiveResult == CheckResult::Satisfiable && negatedResult == CheckResult::Unsatisfiable)
        m_errorReporter.warning(_condition.location(), boost::algorithm::replace_all_copy(_description, "$VALUE", "true"));
    else if (positiveResult == CheckResult::Unsatisfiable && negatedResult == CheckResult::Satisfiable)
        m_errorReporter.warning(_condition.location(), boost::algorithm::replace_all_copy(_description, "$VALUE", "false"));
    // An unknown answer proves nothing constant: no warning.
}

std::pair<smt::CheckResult, std::vector<std::string>>
SMTChecker::checkSatisfiableAndGenerateModel(std::vector<smt::Expression> const& _expressionsToEvaluate)
{
    smt::CheckResult result;
    std::vector<std::string> values;
    try
    {
        std::tie(result, values) = m_solver->check(_expressionsToEvaluate);
    }
    catch (smt::SolverError const& _error)
    {
        std::string description = "Error querying SMT solver";
        if (std::string const* message = boost::get_error_info<errinfo_comment>(_error))
            description += ": " + *message;
        // Carries the solver's own message but no location; the callers add a warning that names
        // the place.
        m_errorReporter.warning(description);
        return {smt::CheckResult::Error, {}};
    }
    for (std::string& value : values)
        value = formatModelValue(value);
    return {result, values};
}

smt::CheckResult SMTChecker::checkSatisfiable()
{
    return checkSatisfiableAndGenerateModel({}).first;
}
