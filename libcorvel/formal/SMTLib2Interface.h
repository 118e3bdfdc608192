#pragma once

#include <libcorvel/formal/SolverInterface.h>

namespace dev::corvel::smt
{

/// Writes everything as SMT-LIB2 text into one frame per open scope and sends all frames with each check through
/// the query callback; it links no solver.
class SMTLib2Interface : public SolverInterface
{
public:
    explicit SMTLib2Interface(QueryCallback _queryCallback);
    SMTLib2Interface(SMTLib2Interface const&) = delete;
    SMTLib2Interface& operator=(SMTLib2Interface const&) = delete;

    void reset() override;
    void push() override;
    void pop() override;
    Expression newFunction(std::string _name, Sort _domain, Sort _codomain) override;
    Expression newInteger(std::string _name) override;
    Expression newBool(std::string _name) override;
    void addAssertion(Expression const& _expression) override;
    std::pair<CheckResult, std::vector<std::string>> check(std::vector<Expression> const& _expressionsToEvaluate) override;

    static std::string toSExpr(Expression const& _expression);

private:
    void write(std::string const& _line);
    std::string checkSatAndGetValuesCommand(std::vector<Expression> const& _expressionsToEvaluate);
    std::vector<std::string> parseValues(std::string::const_iterator _start, std::string::const_iterator _end);
    std::string querySolver(std::string const& _query);

    QueryCallback m_queryCallback;
    std::vector<std::string> m_frames;
};

} // namespace dev::corvel::smt
