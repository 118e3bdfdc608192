/*
 * Defines the option spellings as string constants in two layers: the g_str constants hold the
 * literals, and the g_arg constants further down are copies of some of them. The command-line code
 * uses the g_arg constants as keys into the parsed options, as
 * readInputFilesAndConfigureRemappings does with m_options. The variables are inline, so several
 * source files can include this header and the program still holds one object for each name.
 */
#pragma once

#include <string>

/// The names of the command-line options, as written after "--", and the name standard input is read under.
namespace dev::corvel
{

inline std::string const g_strAbi = "abi";
inline std::string const g_strAllowPaths = "allow-paths";
inline std::string const g_strAsm = "asm";
inline std::string const g_strAsmJson = "asm-json";
inline std::string const g_strAssemble = "assemble";
inline std::string const g_strAst = "ast";
inline std::string const g_strAstJson = "ast-json";
inline std::string const g_strAstCompactJson = "ast-compact-json";
inline std::string const g_strBinary = "bin";
inline std::string const g_strBinaryRuntime = "bin-runtime";
inline std::string const g_strCloneBinary = "clone-bin";
inline std::string const g_strCombinedJson = "combined-json";
inline std::string const g_strCompactJSON = "compact-format";
inline std::string const g_strContracts = "contracts";
inline std::string const g_strFormal = "formal";
inline std::string const g_strGas = "gas";
inline std::string const g_strHelp = "help";
// With this option, an input that is missing or is not a regular file is reported and skipped;
// without it, the first such input makes reading the inputs fail. A file that passes those tests
// but cannot be read is a failure either way.
inline std::string const g_strIgnoreMissingFiles = "ignore-missing";
// The value is read as a list of strings. An element such as x=lib/y is a remapping, "-" asks for
// standard input, and the rest are file paths; when the option is absent, standard input is read.
inline std::string const g_strInputFile = "input-file";
inline std::string const g_strInterface = "interface";
inline std::string const g_strLibraries = "libraries";
inline std::string const g_strLicense = "license";
inline std::string const g_strLink = "link";
inline std::string const g_strLumadocDev = "devdoc";
inline std::string const g_strLumadocUser = "userdoc";
inline std::string const g_strMachine = "machine";
inline std::string const g_strMetadata = "metadata";
inline std::string const g_strMetadataLiteral = "metadata-literal";
inline std::string const g_strOpcodes = "opcodes";
inline std::string const g_strOptimize = "optimize";
inline std::string const g_strOptimizeRuns = "optimize-runs";
inline std::string const g_strOrvix = "orvix";
inline std::string const g_strOrvix15 = "orvix15";
inline std::string const g_strOrvixVersion = "orvix-version";
inline std::string const g_strOutputDir = "output-dir";
inline std::string const g_strOverwrite = "overwrite";
inline std::string const g_strPlix = "plix";
inline std::string const g_strPrettyJson = "pretty-json";
inline std::string const g_strSignatureHashes = "hashes";
// The only spelling here with a capital letter; a lookup by text must keep it.
inline std::string const g_strSourceList = "sourceList";
inline std::string const g_strSources = "sources";
inline std::string const g_strSrcMap = "srcmap";
inline std::string const g_strSrcMapRuntime = "srcmap-runtime";
inline std::string const g_strStandardJSON = "standard-json";
inline std::string const g_strStrictAssembly = "strict-assembly";
inline std::string const g_strVersion = "version";
inline std::string const g_strkWasm = "kwasm";
// Not an option but the key under which the text of standard input is stored in m_sources.
inline std::string const g_stdinFileNameStr = "<stdin>";

// The copies must stay below the g_str constants: inline variables of one header are initialised
// in the order written, so a copy placed above its source would read a string that is not yet
// constructed. A copy equals its source in text but has its own address, so compare the two by
// value, not by pointer.
inline std::string const g_argAbi = g_strAbi;
inline std::string const g_argAllowPaths = g_strAllowPaths;
inline std::string const g_argAsm = g_strAsm;
inline std::string const g_argAsmJson = g_strAsmJson;
inline std::string const g_argAssemble = g_strAssemble;
inline std::string const g_argAst = g_strAst;
inline std::string const g_argAstJson = g_strAstJson;
inline std::string const g_argAstCompactJson = g_strAstCompactJson;
inline std::string const g_argBinary = g_strBinary;
inline std::string const g_argBinaryRuntime = g_strBinaryRuntime;
inline std::string const g_argCloneBinary = g_strCloneBinary;
inline std::string const g_argCombinedJson = g_strCombinedJson;
inline std::string const g_argFormal = g_strFormal;
inline std::string const g_argGas = g_strGas;
inline std::string const g_argHelp = g_strHelp;
inline std::string const g_argIgnoreMissingFiles = g_strIgnoreMissingFiles;
inline std::string const g_argInputFile = g_strInputFile;
inline std::string const g_argLibraries = g_strLibraries;
inline std::string const g_argLink = g_strLink;
inline std::string const g_argLumadocDev = g_strLumadocDev;
inline std::string const g_argLumadocUser = g_strLumadocUser;
inline std::string const g_argMachine = g_strMachine;
inline std::string const g_argMetadata = g_strMetadata;
inline std::string const g_argMetadataLiteral = g_strMetadataLiteral;
inline std::string const g_argOpcodes = g_strOpcodes;
inline std::string const g_argOptimize = g_strOptimize;
inline std::string const g_argOptimizeRuns = g_strOptimizeRuns;
inline std::string const g_argOutputDir = g_strOutputDir;
inline std::string const g_argPlix = g_strPlix;
inline std::string const g_argPrettyJson = g_strPrettyJson;
inline std::string const g_argSignatureHashes = g_strSignatureHashes;
inline std::string const g_argStandardJSON = g_strStandardJSON;
inline std::string const g_argStrictAssembly = g_strStrictAssembly;
inline std::string const g_argVersion = g_strVersion;
inline std::string const g_stdinFileName = g_stdinFileNameStr;

} // namespace dev::corvel
