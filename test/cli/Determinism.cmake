# Compiles the examples and the execution cases twice, in separate processes, with every output of the command line
# and of the JSON interface, unoptimised and optimised, and fails unless both runs give the same bytes.
# The second run has a larger environment, filled allocations and an allocator that reuses freed blocks in another
# order, so that objects land in another order in memory, beyond what address randomisation moves.
#   cmake -DCORVELC=path -DROOT=source-tree -DWORK=scratch-folder -P Determinism.cmake

file(GLOB_RECURSE sources ${ROOT}/examples/*.cvl ${ROOT}/test/execution/*.cvl)
list(SORT sources)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(outputs --ast --ast-json --gas --opcodes --bin --bin-runtime --clone-bin --abi --hashes --userdoc --devdoc --metadata
            --combined-json abi,asm,ast,bin,bin-runtime,clone-bin,devdoc,hashes,metadata,opcodes,srcmap,srcmap-runtime,userdoc)

# One standard JSON request with every source and every output.
include(${CMAKE_CURRENT_LIST_DIR}/StandardJsonRequest.cmake)
set(names)
foreach(source ${sources})
    file(RELATIVE_PATH name ${ROOT} ${source})
    list(APPEND names ${name})
endforeach()
standard_json_request(${WORK}/request.json ${ROOT}
                      "{\"optimizer\":{\"enabled\":true},\"outputSelection\":{\"*\":{\"*\":[\"*\"],\"\":[\"ast\",\"legacyAST\"]}}}"
                      ${names})

set(runs plain optimised standard-json)
set(plain_arguments ${outputs} --asm --ast-compact-json ${names})
set(optimised_arguments ${outputs} --asm-json --optimize --optimize-runs 1 ${names})
set(standard-json_arguments --standard-json)

foreach(run ${runs})
    foreach(attempt first second)
        if(attempt STREQUAL "first")
            set(environment)
        else()
            string(REPEAT "x" 4099 padding)
            set(environment CORVEL_DETERMINISM_PADDING=${padding} MALLOC_PERTURB_=165
                            GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.mxfast=0)
        endif()
        if(run STREQUAL "standard-json")
            set(input INPUT_FILE ${WORK}/request.json)
        else()
            set(input)
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${CORVELC} ${${run}_arguments} ${input}
                        WORKING_DIRECTORY ${ROOT} OUTPUT_FILE ${WORK}/${run}-${attempt}.out
                        ERROR_FILE ${WORK}/${run}-${attempt}.err RESULT_VARIABLE status_${attempt})
        if(NOT status_${attempt} EQUAL 0)
            file(READ ${WORK}/${run}-${attempt}.err errors)
            message(FATAL_ERROR "${run}: corvelc failed with ${status_${attempt}}:\n${errors}")
        endif()
    endforeach()
    foreach(stream out err)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${run}-first.${stream}
                                ${WORK}/${run}-second.${stream} RESULT_VARIABLE different)
        if(different)
            message(FATAL_ERROR "${run}: the two runs differ in ${WORK}/${run}-first.${stream} and -second.${stream}")
        endif()
    endforeach()
    file(SIZE ${WORK}/${run}-first.out size)
    message(STATUS "${run}: ${size} identical bytes")
endforeach()
