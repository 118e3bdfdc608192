#include <corvelc/GasOutput.h>

#include <libcorvel/outputs/GasEstimates.h>

using namespace std;

namespace dev::corvel
{

Json::Value contractGasEstimates(CompilerStack const& _compiler, string const& _contractName, OrvixVersion _orvixVersion)
{
    zol::AssemblyItems const* creation = _compiler.assemblyItems(_contractName);
    zol::AssemblyItems const* runtime = _compiler.runtimeAssemblyItems(_contractName);
    if (!creation && !runtime)
        return Json::Value();
    // Item lists exist only after a successful compilation, so the definition can be asked for.
    return GasEstimates::generate(
        creation, runtime, _compiler.runtimeObject(_contractName).bytecode.size(), _compiler.contractDefinition(_contractName),
        [&](FunctionDefinition const& _function) { return _compiler.functionEntryPoint(_contractName, _function); },
        _orvixVersion);
}

void printGasEstimates(Json::Value const& _estimates, ostream& _out)
{
    _out << "Gas estimation:" << endl;
    Json::Value const& creation = _estimates["creation"];
    if (creation.isObject())
        _out << "construction:" << endl
             << "   " << creation["executionCost"].asString() << " + " << creation["codeDepositCost"].asString() << " = "
             << creation["totalCost"].asString() << endl;
    Json::Value const& external = _estimates["external"];
    if (external.isObject())
    {
        _out << "external:" << endl;
        for (string const& name : external.getMemberNames())
            _out << "   " << (name.empty() ? string("fallback") : name) << ":\t" << external[name].asString() << endl;
    }
    Json::Value const& internal = _estimates["internal"];
    if (internal.isObject())
    {
        _out << "internal:" << endl;
        for (string const& name : internal.getMemberNames())
            _out << "   " << name << ":\t" << internal[name].asString() << endl;
    }
}

} // namespace dev::corvel
