#include "SyntaxTreeOutput.h"

#include <libcorvel/ast/AST.h>
#include <libcorvel/outputs/ASTJsonConverter.h>
#include <libcorvel/outputs/ASTPrinter.h>
#include <libcorvel/outputs/GasEstimator.h>

#include <boost/filesystem/path.hpp>

#include <sstream>
#include <vector>

using namespace std;

namespace dev::corvel
{

namespace
{

/// Gas is metered only for the text tree on standard output, the one place it shows. A source set without any
/// contract has no figures, and its trees are printed all the same.
ASTPrinter::GasMap statementGas(CompilerStack const& _compiler, vector<ASTNode const*> const& _roots, OrvixVersion _orvixVersion)
{
    if (_compiler.contractNames().empty())
        return {};
    zol::AssemblyItems const* items = _compiler.runtimeAssemblyItems(_compiler.lastContractName());
    if (!items)
        return {};
    GasEstimator estimator(_orvixVersion);
    return GasEstimator::breakToStatementLevel(estimator.structuralEstimation(*items, _roots), _roots);
}

} // namespace

string syntaxTreeFileName(string const& _sourceName, SyntaxTreeForm _form)
{
    return boost::filesystem::path(_sourceName).filename().string() + (_form == SyntaxTreeForm::Text ? ".ast" : "_json.ast");
}

void outputSyntaxTrees(SyntaxTreeForm _form, string const& _title, CompilerStack const& _compiler,
                       map<string, string> const& _sources, OrvixVersion _orvixVersion,
                       function<void(string const&, string const&)> const& _createFile, ostream& _out)
{
    vector<ASTNode const*> roots;
    for (auto const& source : _sources)
        roots.push_back(&_compiler.ast(source.first));
    bool const text = _form == SyntaxTreeForm::Text;
    bool const legacy = _form == SyntaxTreeForm::LegacyJson;

    // One converter for all sources: each would copy the list of every source.
    ASTJsonConverter converter(legacy, _compiler.sourceIndices());
    if (_createFile)
    {
        for (auto const& [name, content] : _sources)
        {
            ostringstream data;
            if (text)
                ASTPrinter(_compiler.ast(name), content).print(data);
            else
                converter.print(data, _compiler.ast(name));
            _createFile(syntaxTreeFileName(name, _form), data.str());
        }
        return;
    }

    ASTPrinter::GasMap const gas = text ? statementGas(_compiler, roots, _orvixVersion) : ASTPrinter::GasMap();
    ostringstream out;
    out << _title << "\n\n";
    for (auto const& [name, content] : _sources)
    {
        out << "\n======= " << name << " =======\n";
        if (text)
            ASTPrinter(_compiler.ast(name), content, gas).print(out);
        else
            converter.print(out, _compiler.ast(name));
    }
    // One write: the trees of large sources are long.
    _out << out.str();
}

} // namespace dev::corvel
