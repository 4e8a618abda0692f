# The reflection database, generated at build time from the headers.
#
# Doxygen reads the headers below src/ (not src/platform/, our thin OS
# layers) and those of tests/reflected/; generate_reflection.py turns its XML
# into C++ in ${CMAKE_BINARY_DIR}/reflection: several translation units of the
# engine's records (compiled into the layer that owns each header), one
# that binds them (compiled into every program) and one of the test binary's
# own reflected classes. Adding, removing or editing a header regenerates
# them; nobody keeps a list of classes.

set(KIVRA_REFLECTION_DIR ${CMAKE_BINARY_DIR}/reflection)
set(KIVRA_REFLECTION_GENERATOR ${CMAKE_SOURCE_DIR}/cmake/reflection/generate_reflection.py)
set(KIVRA_REFLECTION_DOXYFILE ${CMAKE_SOURCE_DIR}/cmake/reflection/Doxyfile.in)
set(KIVRA_REFLECTION_FREE_FUNCTIONS ${CMAKE_SOURCE_DIR}/cmake/reflection/reflected_free_functions.txt)

find_program(KIVRA_DOXYGEN doxygen REQUIRED)

file(GLOB_RECURSE KIVRA_REFLECTION_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h)
list(FILTER KIVRA_REFLECTION_HEADERS EXCLUDE REGEX ".*/src/(platform|program)/.*")
list(SORT KIVRA_REFLECTION_HEADERS)
file(GLOB KIVRA_REFLECTION_TEST_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/reflected/*.h)
list(SORT KIVRA_REFLECTION_TEST_HEADERS)

# The header lists, rewritten only when they change (the generator depends
# on them).
file(MAKE_DIRECTORY ${KIVRA_REFLECTION_DIR})
list(JOIN KIVRA_REFLECTION_HEADERS "\n" _kivra_list)
file(WRITE ${KIVRA_REFLECTION_DIR}/headers.txt.new "${_kivra_list}\n")
file(COPY_FILE ${KIVRA_REFLECTION_DIR}/headers.txt.new ${KIVRA_REFLECTION_DIR}/headers.txt ONLY_IF_DIFFERENT)
list(JOIN KIVRA_REFLECTION_TEST_HEADERS "\n" _kivra_list)
file(WRITE ${KIVRA_REFLECTION_DIR}/test_headers.txt.new "${_kivra_list}\n")
file(COPY_FILE ${KIVRA_REFLECTION_DIR}/test_headers.txt.new ${KIVRA_REFLECTION_DIR}/test_headers.txt
     ONLY_IF_DIFFERENT)

set(_kivra_lists
    --source-root ${CMAKE_SOURCE_DIR}
    --headers-file ${KIVRA_REFLECTION_DIR}/headers.txt
    --tests-headers-file ${KIVRA_REFLECTION_DIR}/test_headers.txt)

# Which files come out (the generator splits the engine's headers by folder).
execute_process(
    COMMAND ${Python3_EXECUTABLE} ${KIVRA_REFLECTION_GENERATOR} --list-outputs ${_kivra_lists}
    OUTPUT_VARIABLE _kivra_outputs
    RESULT_VARIABLE _kivra_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _kivra_result EQUAL 0)
    message(FATAL_ERROR "Could not list the reflection database's files: ${_kivra_result}")
endif()
# Two lines: the engine's files, then the test binary's (each a ;-list).
string(REPLACE "\n" "|" _kivra_outputs "${_kivra_outputs}")
string(FIND "${_kivra_outputs}" "|" _kivra_bar)
string(SUBSTRING "${_kivra_outputs}" 0 ${_kivra_bar} _kivra_engine_names)
math(EXPR _kivra_bar "${_kivra_bar} + 1")
string(SUBSTRING "${_kivra_outputs}" ${_kivra_bar} -1 _kivra_test_names)
list(TRANSFORM _kivra_engine_names PREPEND ${KIVRA_REFLECTION_DIR}/ OUTPUT_VARIABLE KIVRA_REFLECTION_ENGINE_SOURCES)
list(TRANSFORM _kivra_test_names PREPEND ${KIVRA_REFLECTION_DIR}/ OUTPUT_VARIABLE KIVRA_REFLECTION_TEST_SOURCES)

# The generator rewrites a file only when its text changes, so a header edit
# that changes no record recompiles nothing; the stamp records the run.
set(KIVRA_REFLECTION_STAMP ${KIVRA_REFLECTION_DIR}/generated.stamp)
add_custom_command(
    OUTPUT ${KIVRA_REFLECTION_STAMP}
    BYPRODUCTS ${KIVRA_REFLECTION_ENGINE_SOURCES} ${KIVRA_REFLECTION_TEST_SOURCES}
    COMMAND ${Python3_EXECUTABLE} ${KIVRA_REFLECTION_GENERATOR} ${_kivra_lists}
            --out-dir ${KIVRA_REFLECTION_DIR}
            --work-dir ${KIVRA_REFLECTION_DIR}/doxygen
            --doxygen ${KIVRA_DOXYGEN}
            --doxyfile-template ${KIVRA_REFLECTION_DOXYFILE}
            --free-functions ${KIVRA_REFLECTION_FREE_FUNCTIONS}
    COMMAND ${CMAKE_COMMAND} -E touch ${KIVRA_REFLECTION_STAMP}
    DEPENDS ${KIVRA_REFLECTION_HEADERS} ${KIVRA_REFLECTION_TEST_HEADERS}
            ${KIVRA_REFLECTION_DIR}/headers.txt ${KIVRA_REFLECTION_DIR}/test_headers.txt
            ${KIVRA_REFLECTION_GENERATOR} ${KIVRA_REFLECTION_DOXYFILE} ${KIVRA_REFLECTION_FREE_FUNCTIONS}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Generating the reflection database from the headers"
    VERBATIM)
add_custom_target(kivra_reflection_database DEPENDS ${KIVRA_REFLECTION_STAMP})
# A generated file that went missing is made again.
foreach(_kivra_file IN LISTS KIVRA_REFLECTION_ENGINE_SOURCES KIVRA_REFLECTION_TEST_SOURCES)
    if(NOT EXISTS ${_kivra_file})
        file(REMOVE ${KIVRA_REFLECTION_STAMP})
    endif()
endforeach()

# Tables and template instances only: without debug information they build
# in about half the time. Each already holds the records of a whole folder,
# so none is merged with a layer's files.
set_source_files_properties(${KIVRA_REFLECTION_ENGINE_SOURCES} PROPERTIES COMPILE_OPTIONS "-g0"
    SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)

# Each layer compiles the units of its own headers (named after the layer by
# the generator); the binding unit goes into every program through
# kivra_engine.
foreach(_kivra_file IN LISTS KIVRA_REFLECTION_ENGINE_SOURCES)
    get_filename_component(_kivra_name ${_kivra_file} NAME_WE)
    string(REGEX REPLACE "^ReflectionDB_([a-z]+)(_[0-9]+)?$" "\\1" _kivra_layer ${_kivra_name})
    if(_kivra_layer STREQUAL "bind")
        set(KIVRA_REFLECTION_BIND_SOURCE ${_kivra_file})
        continue()
    endif()
    if(NOT TARGET kivra_${_kivra_layer})
        message(FATAL_ERROR "No layer kivra_${_kivra_layer} for ${_kivra_file}")
    endif()
    get_target_property(_kivra_type kivra_${_kivra_layer} TYPE)
    if(_kivra_type STREQUAL "INTERFACE_LIBRARY")
        message(FATAL_ERROR "The layer kivra_${_kivra_layer} has reflected headers but no sources")
    endif()
    target_sources(kivra_${_kivra_layer} PRIVATE ${_kivra_file})
    add_dependencies(kivra_${_kivra_layer} kivra_reflection_database)
endforeach()
# Compiled once and linked into every program (it registers the database
# from a static initialiser, so its object is linked whole, not taken from an
# archive).
add_library(kivra_reflection_bind OBJECT ${KIVRA_REFLECTION_BIND_SOURCE})
target_link_libraries(kivra_reflection_bind PRIVATE kivra_program)
add_dependencies(kivra_reflection_bind kivra_reflection_database)
