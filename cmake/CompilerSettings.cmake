set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Internal assertions are part of the compiler's behaviour, so no build type defines NDEBUG.
set(CMAKE_CXX_FLAGS_RELEASE "-O2" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_DEBUG "-O0 -g" CACHE STRING "" FORCE)

option(CORVEL_WERROR "Treat warnings as errors" OFF)
option(CORVEL_SANITIZE "Build with the address and undefined-behaviour sanitizers" OFF)

add_compile_options(-Wall -Wextra)

# Internal and unimplemented errors name the file that raised them (__FILE__). Mapped to the root of the tree, those
# names, and so the compiler's messages, are the same bytes whatever folder it is built in: the compiler is given
# a source by its absolute path, or, through ccache's base_dir, by its path relative to the build folder.
file(RELATIVE_PATH corvel_source_from_build ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/$" "" corvel_source_from_build "${corvel_source_from_build}")
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(corvel_source_from_build)
    add_compile_options(-ffile-prefix-map=${corvel_source_from_build}/=)
endif()
if(CORVEL_WERROR)
    add_compile_options(-Werror)
endif()
if(CORVEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # The instrumentation defeats gcc's flow analysis, which then reports standard library code (std::function
    # inside std::regex, std::string appends) as reading uninitialized values or writing out of bounds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized -Wno-stringop-overflow -Wno-array-bounds -Wno-restrict)
    endif()
endif()

# The fuzz targets of test/fuzz need clang: every library is instrumented for coverage and built with both sanitizers.
option(CORVEL_FUZZERS "Build the libFuzzer targets (clang only)" OFF)
if(CORVEL_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "CORVEL_FUZZERS needs clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Precompiled headers need these sloppiness settings to be cached.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        ${CCACHE_PROGRAM})
endif()
