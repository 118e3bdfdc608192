# Runs the compiler under Turkish locales and under LC_ALL=C and fails unless standard output, standard error and the
# exit status agree byte for byte. Turkish is the locale that breaks case changes through the C library: there the
# lower case of 'I' is not 'i', so an instruction name such as ISZERO lower-cased that way is no longer found.
# The locales are compiled into the scratch folder with localedef, so that no system locale has to be installed.
#   cmake -DCORVELC=path -DROOT=source-tree -DWORK=scratch-folder -P Locale.cmake

find_program(LOCALEDEF localedef)
if(NOT LOCALEDEF OR NOT EXISTS /usr/share/i18n/locales/tr_TR)
    message(STATUS "Skipped: localedef and the locale sources (Debian's package locales) are needed")
    return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/locales)
set(locales tr_TR.UTF-8 tr_TR.ISO-8859-9)
foreach(locale ${locales})
    string(REGEX REPLACE "^[^.]*\\." "" charmap ${locale})
    execute_process(COMMAND ${LOCALEDEF} -i tr_TR -f ${charmap} ${WORK}/locales/${locale} RESULT_VARIABLE status
                    ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "localedef could not make ${locale}:\n${errors}")
    endif()
    # The fixture itself: unless the system library takes up the locale and lower-cases 'I' to something other
    # than 'i', the comparisons below prove nothing.
    file(WRITE ${WORK}/capital-i.txt "I")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LOCPATH=${WORK}/locales LC_ALL=${locale} tr [:upper:] [:lower:]
                    INPUT_FILE ${WORK}/capital-i.txt OUTPUT_VARIABLE lowered)
    if(lowered STREQUAL "i")
        message(FATAL_ERROR "${locale} from ${WORK}/locales lower-cases 'I' to 'i': the system did not take it up")
    endif()
endforeach()

# Instructions with an I in their names, in every place where the assembly parser, its analysis, its printer and the
# assembly listing name them, and diagnostics that name them.
file(WRITE ${WORK}/instructions.asm "{
    let flag := iszero(calldataload(0))
    if flag { invalid() }
    sstore(identity(), txhash())
    mstore(0, sha3(0, 32))
    pop(verify_range(1, 2))
}
")
file(WRITE ${WORK}/arguments.asm "{ pop(iszero(1, 2)) }\n")
file(WRITE ${WORK}/Shadow.cvl "pragma corvel ^0.4.24;
contract Shadow {
    function f(uint256 timestamp) public view returns (uint256 result) {
        assembly {
            result := staticcall(gas, 1, 0, 0, 0, 0)
            if iszero(result) { invalid }
        }
    }
}
")

file(GLOB examples RELATIVE ${ROOT} ${ROOT}/examples/*.cvl)
list(SORT examples)
set(outputs --bin --bin-runtime --clone-bin --asm --ast-json --opcodes --abi --hashes --gas --metadata --userdoc --devdoc)

# One standard JSON request with every example and every output.
include(${CMAKE_CURRENT_LIST_DIR}/StandardJsonRequest.cmake)
standard_json_request(${WORK}/request.json ${ROOT} "{\"outputSelection\":{\"*\":{\"*\":[\"*\"],\"\":[\"legacyAST\"]}}}"
                      ${examples})
# Numbers where text is read are taken in their JSON form, decimal point and all, and named in the messages.
file(WRITE ${WORK}/numbers.json "{\"language\":\"Corvel\",\"sources\":{\"n.cvl\":{\"urls\":[1.5,2.25e10]}}}")

# Each run: its name, the status it must have under LC_ALL=C, its arguments; "<" before a file gives it as input.
set(runs examples examples-optimised strict-assembly assembly argument-count inline-assembly standard-json
         standard-json-numbers)
set(examples_status 0)
set(examples_arguments ${outputs} ${examples})
set(examples-optimised_status 0)
set(examples-optimised_arguments --optimize --bin --asm --gas ${examples})
set(strict-assembly_status 0)
set(strict-assembly_arguments --strict-assembly ${WORK}/instructions.asm)
set(assembly_status 0)
set(assembly_arguments --assemble ${WORK}/instructions.asm)
set(argument-count_status 1)
set(argument-count_arguments --strict-assembly ${WORK}/arguments.asm)
set(inline-assembly_status 0)
set(inline-assembly_arguments --orvix-version lornaFell --asm --ast-json ${WORK}/Shadow.cvl)
set(standard-json_status 0)
set(standard-json_arguments --standard-json < ${WORK}/request.json)
set(standard-json-numbers_status 0)
set(standard-json-numbers_arguments --standard-json < ${WORK}/numbers.json)

foreach(run ${runs})
    set(arguments ${${run}_arguments})
    set(input)
    list(FIND arguments "<" redirect)
    if(NOT redirect EQUAL -1)
        math(EXPR file "${redirect} + 1")
        list(GET arguments ${file} path)
        set(input INPUT_FILE ${path})
        list(SUBLIST arguments 0 ${redirect} arguments)
    endif()
    foreach(locale C ${locales})
        execute_process(COMMAND ${CMAKE_COMMAND} -E env LOCPATH=${WORK}/locales LC_ALL=${locale} ${CORVELC} ${arguments}
                        ${input} WORKING_DIRECTORY ${ROOT} OUTPUT_FILE ${WORK}/${run}-${locale}.out
                        ERROR_FILE ${WORK}/${run}-${locale}.err RESULT_VARIABLE status_${locale})
    endforeach()
    if(NOT status_C EQUAL ${run}_status)
        file(READ ${WORK}/${run}-C.err errors)
        message(FATAL_ERROR "${run}: corvelc exits with ${status_C} under LC_ALL=C:\n${errors}")
    endif()
    foreach(locale ${locales})
        if(NOT status_${locale} EQUAL status_C)
            file(READ ${WORK}/${run}-${locale}.err errors)
            message(FATAL_ERROR "${run}: corvelc exits with ${status_${locale}} under ${locale}, ${status_C} under C:\n"
                                "${errors}")
        endif()
        foreach(stream out err)
            execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${run}-C.${stream}
                                    ${WORK}/${run}-${locale}.${stream} RESULT_VARIABLE different)
            if(different)
                message(FATAL_ERROR "${run}: ${locale} and C differ in ${WORK}/${run}-${locale}.${stream} and -C.${stream}")
            endif()
        endforeach()
    endforeach()
    file(SIZE ${WORK}/${run}-C.out size)
    message(STATUS "${run}: ${size} bytes, exit status ${status_C}, the same in every locale")
endforeach()
