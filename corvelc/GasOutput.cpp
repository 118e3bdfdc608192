/*
 * Prints the gas figures as the JSON document holds them; even the total after the equals sign is
 * read from the document, not added up here.
 */
#include <corvelc/GasOutput.h>

#include <string>

using namespace std;

namespace dev::corvel
{

void printGasEstimates(Json::Value const& _estimates, ostream& _out)
{
    _out << "Gas estimation:" << endl;
    // Looking up an absent key in a const value yields null, so a missing section fails its
    // isObject test and is left out, while the heading is still printed.
    Json::Value const& creation = _estimates["creation"];
    if (creation.isObject())
        _out << "construction:" << endl
             << "   " << creation["executionCost"].asString() << " + " << creation["codeDepositCost"].asString() << " = "
             << creation["totalCost"].asString() << endl;
    Json::Value const& external = _estimates["external"];
    if (external.isObject())
    {
        _out << "external:" << endl;
        // A member with an empty name is listed as "fallback"; internal names are printed
        // unchanged.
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
