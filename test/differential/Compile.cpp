/*
 * Picks a compiler revision from a seed and turns source text into creation code. Failures come
 * back as text instead of exceptions, so a caller can report one program and carry on with the
 * next.
 */
#include <test/differential/Compile.h>

#include <libcorvel/interface/CompilerStack.h>
#include <libsource/Error.h>

#include <boost/exception/diagnostic_information.hpp>

namespace dev::test::differential
{

corvel::OrvixVersion revisionFor(std::uint64_t _seed)
{
    // The last decimal digit decides: seed 13 gets marnwick, seed 27 draventhal and seed 20 the
    // default.
    if (_seed % 10 == 3)
        return corvel::OrvixVersion::marnwick();
    if (_seed % 10 == 7)
        return corvel::OrvixVersion::draventhal();
    return corvel::OrvixVersion{};
}

std::variant<bytes, std::string> compileForMachine(std::string const& _source, corvel::OrvixVersion _revision, bool _optimise,
                                                   unsigned _runs)
{
    corvel::CompilerStack stack;
    stack.addSource("input.cvl", _source);
    stack.setOrvixVersion(_revision);
    stack.setOptimiserSettings(_optimise, _runs);
    try
    {
        if (!stack.compile())
        {
            // `shrink` in the boundary test searches for this wording, so the two must change
            // together.
            std::string text = "compilation failed:";
            // Warnings are left out.
            for (auto const& error : stack.errors())
                if (error->type() != corvel::Error::Type::Warning)
                    text += std::string("\n    ") + error->typeName() + ": " + error->what();
            return text;
        }
        return stack.object("C").bytecode;
    }
    catch (...)
    {
        return "the compiler threw: " + boost::current_exception_diagnostic_information();
    }
}

} // namespace dev::test::differential
