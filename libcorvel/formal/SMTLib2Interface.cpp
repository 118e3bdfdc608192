/*
 * Turns solver calls into SMT-LIB2 text and asks the query callback only when check runs.
 * Declarations and assertions are appended to the innermost frame, while push and pop open and
 * drop whole frames. For a check, the frames are joined with a closing command into one script
 * that is complete in itself, so nothing has to be remembered on the other side between two
 * checks. The answer is then split into a verdict and the raw text of the values.
 */
#include <libcorvel/formal/SMTLib2Interface.h>

#include <libcore/Assertions.h>

#include <algorithm>

using namespace dev::corvel::smt;

namespace
{

// Any sort but Int comes out as Bool, function sorts included, so this is meant for Int and Bool
// alone.
std::string sortText(Sort _sort)
{
    return _sort == Sort::Int ? "Int" : "Bool";
}

} // namespace

SMTLib2Interface::SMTLib2Interface(QueryCallback _queryCallback)
    : m_queryCallback(std::move(_queryCallback))
{
    reset();
}

void SMTLib2Interface::reset()
{
    // The bottom frame must exist before write can append to it, and the two settings go in first
    // so that they precede every declaration in the script.
    m_frames.clear();
    m_frames.emplace_back();
    write("(set-option :produce-models true)");
    write("(set-logic QF_UFLIA)");
}

void SMTLib2Interface::push()
{
    m_frames.emplace_back();
}

void SMTLib2Interface::pop()
{
    internalAssert(!m_frames.empty(), "");
    // Declarations made since the matching push vanish together with the assertions, since both
    // are text in the dropped frame.
    m_frames.pop_back();
}

Expression SMTLib2Interface::newFunction(std::string _name, Sort _domain, Sort _codomain)
{
    // The bars quote the symbol. For a plain name, |f| and f are the same symbol in SMT-LIB2, so
    // toSExpr can refer to it without bars.
    write("(declare-fun |" + _name + "| (" + sortText(_domain) + ") " + sortText(_codomain) + ")");
    return SolverInterface::newFunction(std::move(_name), _domain, _codomain);
}

Expression SMTLib2Interface::newInteger(std::string _name)
{
    write("(declare-const |" + _name + "| Int)");
    return SolverInterface::newInteger(std::move(_name));
}

Expression SMTLib2Interface::newBool(std::string _name)
{
    write("(declare-const |" + _name + "| Bool)");
    return SolverInterface::newBool(std::move(_name));
}

void SMTLib2Interface::addAssertion(Expression const& _expression)
{
    write("(assert " + toSExpr(_expression) + ")");
}

std::pair<CheckResult, std::vector<std::string>> SMTLib2Interface::check(std::vector<Expression> const& _expressionsToEvaluate)
{
    // Kept out of the frames, so the helper constants of one check do not collide with those of
    // the next.
    std::string command = checkSatAndGetValuesCommand(_expressionsToEvaluate);
    // Without a callback the query would only be thrown away.
    if (!m_queryCallback)
        querySolver({});
    std::string query;
    // Each written line already ends in a newline, so the separator adds an empty line: frames
    // "A\n" and "B\n" give "A\n\nB\n".
    for (size_t i = 0; i < m_frames.size(); ++i)
        query += (i == 0 ? "" : "\n") + m_frames[i];
    std::string response = querySolver(query + command);

    // The newline is part of the match, so a bare "sat" at the end of the answer counts as Error.
    CheckResult result;
    if (response.starts_with("sat\n"))
        result = CheckResult::Satisfiable;
    else if (response.starts_with("unsat\n"))
        result = CheckResult::Unsatisfiable;
    else if (response.starts_with("unknown\n"))
        result = CheckResult::Unknown;
    else
        result = CheckResult::Error;

    std::vector<std::string> values;
    if (result == CheckResult::Satisfiable || result == CheckResult::Unknown)
        values = parseValues(response.cbegin() + static_cast<long>(response.find('\n')), response.cend());
    return {result, values};
}

std::string SMTLib2Interface::toSExpr(Expression const& _expression)
{
    // A leaf must stay without parentheses, as (x) would be an application. The sum of x and 1
    // prints as (+ x 1).
    if (_expression.arguments.empty())
        return _expression.name;
    std::string text = "(" + _expression.name;
    for (auto const& argument : _expression.arguments)
        text += " " + toSExpr(argument);
    return text + ")";
}

void SMTLib2Interface::write(std::string const& _line)
{
    internalAssert(!m_frames.empty(), "");
    m_frames.back() += _line + "\n";
}

std::string SMTLib2Interface::checkSatAndGetValuesCommand(std::vector<Expression> const& _expressionsToEvaluate)
{
    if (_expressionsToEvaluate.empty())
        return "(check-sat)\n";
    std::string command;
    // Tying each expression to a constant of its own gives get-value plain names to ask for. For x
    // + 1 at position 0 this asserts (= |EVALEXPR_0| (+ x 1)).
    for (size_t i = 0; i < _expressionsToEvaluate.size(); ++i)
    {
        Expression const& e = _expressionsToEvaluate[i];
        internalAssert(e.sort == Sort::Int || e.sort == Sort::Bool, "Invalid sort for expression to evaluate.");
        std::string name = "|EVALEXPR_" + std::to_string(i) + "|";
        command += "(declare-const " + name + " " + sortText(e.sort) + ")\n";
        command += "(assert (= " + name + " " + toSExpr(e) + "))\n";
    }
    command += "(check-sat)\n(get-value (";
    for (size_t i = 0; i < _expressionsToEvaluate.size(); ++i)
        command += "|EVALEXPR_" + std::to_string(i) + "| ";
    return command + "))\n";
}

// Takes the text between the next space and the next closing parenthesis, then jumps to the next
// opening one. From "((|EVALEXPR_0| 5) (|EVALEXPR_1| true))" it collects "5", then "true", and
// stops as no parenthesis opens after that.
std::vector<std::string> SMTLib2Interface::parseValues(std::string::const_iterator _start, std::string::const_iterator _end)
{
    std::vector<std::string> values;
    while (_start < _end)
    {
        auto valStart = std::find(_start, _end, ' ');
        // Without a space left, valStart is already _end and must not be moved past it.
        if (valStart < _end)
            ++valStart;
        auto valEnd = std::find(valStart, _end, ')');
        values.emplace_back(valStart, valEnd);
        _start = std::find(valEnd, _end, '(');
    }
    return values;
}

// A missing callback and a reported failure both end in SolverError. An answer that is merely not
// understood does not; check turns that into CheckResult::Error.
std::string SMTLib2Interface::querySolver(std::string const& _query)
{
    if (!m_queryCallback)
        CORVEL_THROW(SolverError() << errinfo_comment("No SMT solver available."));
    QueryResult result = m_queryCallback(_query);
    if (!result.success)
        CORVEL_THROW(SolverError() << errinfo_comment(result.payload));
    return result.payload;
}
