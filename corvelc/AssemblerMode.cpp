/*
 * Gives each assembly input its own AssemblyStack and takes all of them through three passes:
 * parse and analyse, report diagnostics, then assemble and print. The passes share one map of
 * stacks, so the output follows the order of the input names. A failed parse does not end the
 * first pass, so one run can report the errors of several inputs. An exception in that pass does
 * end it, before the collected diagnostics are printed.
 */
#include <corvelc/AssemblerMode.h>

#include <libsource/SourceReferenceFormatter.h>

#include <libcore/Exceptions.h>

#include <boost/exception/diagnostic_information.hpp>

#include <array>
#include <utility>

using namespace std;

namespace dev::corvel
{

namespace
{

array<pair<AssemblyStack::Machine, char const*>, 3> const c_machineCaptions{{
    {AssemblyStack::Machine::Orvix, "Orvix"},
    {AssemblyStack::Machine::Orvix15, "Orvix 1.5"},
    {AssemblyStack::Machine::kWasm, "kWasm"},
}};

string machineCaption(AssemblyStack::Machine _machine)
{
    for (auto const& [machine, caption] : c_machineCaptions)
        if (machine == _machine)
            return caption;
    // A machine without a row in the table gets an empty caption.
    return {};
}

void printDiagnostics(AssemblyStack const& _stack, ostream& _errors)
{
    // The name is ignored because a stack here parses a single input, so it has one scanner to
    // offer.
    auto const scanner = [&](string const&) -> Scanner const& { return _stack.scanner(); };
    for (auto const& error : _stack.errors())
    {
        string const kind = error->type() == Error::Warning ? "Warning" : "Error";
        try
        {
            _errors << SourceReferenceFormatter::formatExceptionInformation(*error, kind, scanner);
        }
        catch (...)
        {
            // A place the stack holds no text for: the message stands alone.
            string const* comment = error->comment();
            _errors << kind << (comment ? ": " + *comment : string()) << endl;
        }
    }
}

} // namespace

bool assembleInputs(map<string, string> const& _inputs, OrvixVersion _orvixVersion, AssemblyStack::Language _language,
                    AssemblyStack::Machine _machine, ostream& _out, ostream& _errors)
{
    // Built in place: a stack's reporter refers to the stack's own error list.
    map<string, AssemblyStack> stacks;
    bool successful = true;
    for (auto const& [name, text] : _inputs)
        try
        {
            // Map nodes stay where they are when later names are added, so references into an
            // earlier stack remain valid.
            auto& stack = stacks.try_emplace(name, _orvixVersion, _language).first->second;
            if (!stack.parseAndAnalyze(name, text))
                successful = false;
        }
        catch (Exception const& _exception)
        {
            _errors << "Exception in assembler: " << boost::diagnostic_information(_exception) << endl;
            return false;
        }
        catch (...)
        {
            _errors << "Unknown exception in assembler." << endl;
            return false;
        }

    for (auto const& [name, stack] : stacks)
    {
        printDiagnostics(stack, _errors);
        // Checked besides the result of parseAndAnalyze: an error in the list blocks the output
        // even if that call returned true.
        if (!Error::containsOnlyWarnings(stack.errors()))
            successful = false;
    }
    if (!successful)
        return false;

    for (auto const& [name, stack] : stacks)
    {
        _out << endl << "======= " << name << " (" << machineCaption(_machine) << ") =======" << endl;
        _out << endl << "Pretty printed source:" << endl << stack.print() << endl;
        // Declared before the try block because the output below still needs it.
        MachineAssemblyObject object;
        try
        {
            object = stack.assemble(_machine);
        }
        catch (Exception const& _exception)
        {
            _errors << "Exception while assembling: " << boost::diagnostic_information(_exception) << endl;
            return false;
        }
        catch (...)
        {
            _errors << "Unknown exception while assembling." << endl;
            return false;
        }
        _out << endl << "Binary representation:" << endl;
        // A missing bytecode or text is reported on `_errors`, but the loop goes on and the result
        // stays true.
        if (object.bytecode)
            _out << object.bytecode->toHex() << endl;
        else
            _errors << "No binary representation found." << endl;
        _out << endl << "Text representation:" << endl;
        if (!object.assembly.empty())
            _out << object.assembly << endl;
        else
            _errors << "No text representation found." << endl;
    }
    return true;
}

} // namespace dev::corvel
