#include "SyntaxTreeOutput.h"

#include <libcorvel/ast/AST.h>
#include <libcorvel/outputs/ASTJsonConverter.h>
#include <libcorvel/outputs/ASTPrinter.h>
#include <libcorvel/outputs/GasEstimator.h>

#include <boost/filesystem/path.hpp>

#include <memory>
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

vector<SyntaxTreeFile> syntaxTreeFiles(SyntaxTreeForm _form, CompilerStack const& _compiler, map<string, string> const& _sources)
{
    // One converter for all sources, made when the first tree is: each would copy the list of every source.
    auto converter = make_shared<unique_ptr<ASTJsonConverter>>();
    vector<SyntaxTreeFile> files;
    for (auto const& [name, content] : _sources)
        files.push_back(SyntaxTreeFile{name, syntaxTreeFileName(name, _form),
                                       [&_compiler, &name = name, &content = content, _form, converter]
                                       {
                                           ostringstream data;
                                           if (_form == SyntaxTreeForm::Text)
                                               ASTPrinter(_compiler.ast(name), content).print(data);
                                           else
                                           {
                                               if (!*converter)
                                                   *converter = make_unique<ASTJsonConverter>(_form == SyntaxTreeForm::LegacyJson,
                                                                                              _compiler.sourceIndices());
                                               (*converter)->print(data, _compiler.ast(name));
                                           }
                                           return data.str();
                                       }});
    return files;
}

void outputSyntaxTrees(SyntaxTreeForm _form, string const& _title, CompilerStack const& _compiler,
                       map<string, string> const& _sources, OrvixVersion _orvixVersion, ostream& _out)
{
    vector<ASTNode const*> roots;
    for (auto const& source : _sources)
        roots.push_back(&_compiler.ast(source.first));
    bool const text = _form == SyntaxTreeForm::Text;
    bool const legacy = _form == SyntaxTreeForm::LegacyJson;

    // One converter for all sources: each would copy the list of every source.
    ASTJsonConverter converter(legacy, _compiler.sourceIndices());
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
