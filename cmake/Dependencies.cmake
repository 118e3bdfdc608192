# Boost 1.74 compiles `rational == 0` into endless recursion under C++20.
set(Boost_NO_WARN_NEW_VERSIONS ON)
find_package(Boost 1.75 REQUIRED COMPONENTS program_options filesystem)
find_package(jsoncpp CONFIG REQUIRED)
if(TARGET JsonCpp::JsonCpp)
    set(CORVEL_JSONCPP JsonCpp::JsonCpp)
else()
    set(CORVEL_JSONCPP jsoncpp_lib)
endif()
