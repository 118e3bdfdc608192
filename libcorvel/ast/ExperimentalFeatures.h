#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace dev::corvel
{

/// The features a source unit switches on with an "experimental" pragma.
enum class ExperimentalFeature : int32_t
{
    ABIEncoderV2,
    SMTChecker,
    V050,
    Test,
    TestOnlyAnalysis
};

/// The features that change only the analysis, never the generated code.
inline std::map<ExperimentalFeature, bool> const ExperimentalFeatureOnlyAnalysis = {
    {ExperimentalFeature::SMTChecker, true},
    {ExperimentalFeature::V050, true},
    {ExperimentalFeature::TestOnlyAnalysis, true},
};

/// The names as written in the pragma, matched exactly.
inline std::map<std::string, ExperimentalFeature> const ExperimentalFeatureNames = {
    {"ABIEncoderV2", ExperimentalFeature::ABIEncoderV2},
    {"SMTChecker", ExperimentalFeature::SMTChecker},
    {"v0.5.0", ExperimentalFeature::V050},
    {"__test", ExperimentalFeature::Test},
    {"__testOnlyAnalysis", ExperimentalFeature::TestOnlyAnalysis},
};

} // namespace dev::corvel
