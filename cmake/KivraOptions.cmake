# Compiler settings shared by every target of the project.

# Warnings for our own code only.
set(KIVRA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(KIVRA_WERROR)
    list(APPEND KIVRA_WARNINGS -Werror)
endif()
# Variable tracking makes gcc follow every optimised local through its passes
# for a slightly better "print x" in a debugger: about a quarter of an
# optimised unit's compile time. The debug information keeps its types,
# locals and lines without it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-fno-var-tracking-assignments>)
endif()

# LLVM's linker links the test program in a third of GNU ld's time, and the
# last links are the build's serial tail; GNU ld where it is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KIVRA_HAVE_LLD)
if(KIVRA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# The test, benchmark and fuzz-replay units carry line tables only (stack
# traces, breakpoints and profiles still name their files and lines): their
# full debug information was most of their compile time and of each object's
# size. KIVRA_FULL_TEST_DEBUG_INFO=ON gives them the full set.
option(KIVRA_FULL_TEST_DEBUG_INFO "Full debug information for test, benchmark and replay units" OFF)
if(KIVRA_FULL_TEST_DEBUG_INFO)
    set(KIVRA_TEST_DEBUG_INFO)
else()
    set(KIVRA_TEST_DEBUG_INFO $<$<CONFIG:RelWithDebInfo>:-g1>)
endif()
# The tests' own units (not the engine's libraries they link, nor the
# benchmarks) compile without optimisation: in merged units the optimiser was
# two thirds of their time, and the engine code under test stays optimised.
# The sanitizer build runs the same tests unoptimised throughout.
option(KIVRA_OPTIMISED_TESTS "Optimise the test units as the build type says" OFF)
if(KIVRA_OPTIMISED_TESTS)
    set(KIVRA_TEST_OPTIMISATION)
else()
    set(KIVRA_TEST_OPTIMISATION $<$<CONFIG:RelWithDebInfo>:-O0>)
endif()

# The standard library headers that nearly every unit of ours parses (through
# core/base/String.h and the containers), precompiled once and shared by
# every library of the engine: most of an engine unit's time was parsing them.
# Engine headers stay out of it, so that editing one recompiles only the
# units that include it. Units still include what they use (the fuzz builds
# and the include check read them without it).
set(KIVRA_STD_PCH <algorithm> <atomic> <cmath> <cstdint> <functional> <iterator> <map> <memory> <set>
    <string> <unordered_map> <utility> <vector>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The compiler cache needs the preprocessed form to name the header.
    add_compile_options(-fpch-preprocess)
endif()
function(kivra_use_std_pch target)
    if(NOT TARGET kivra_std_pch)
        # Written only when its text changes, so that a reconfigure does not
        # recompile its object.
        file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kivra_std_pch.cpp
            CONTENT "// The unit that owns the shared precompiled header.\n")
        add_library(kivra_std_pch OBJECT ${CMAKE_BINARY_DIR}/kivra_std_pch.cpp)
        target_compile_options(kivra_std_pch PRIVATE ${KIVRA_WARNINGS})
        target_precompile_headers(kivra_std_pch PRIVATE ${KIVRA_STD_PCH})
    endif()
    target_precompile_headers(${target} REUSE_FROM kivra_std_pch)
endfunction()

if(KIVRA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # g++'s vptr check clears an object's vtable pointer at the end of its
    # destructor. Boost.Python's instance deallocation (compiled without the
    # check) destroys each value holder and then reads that pointer for the
    # holder's address: the holders our module instantiates must keep it.
    # Only the one source that defines the module's classes goes without it.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/reflection/python/PythonModule.cpp
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
endif()

if(KIVRA_LAYER_CHECK)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# kivra_merge_units(<target> <size>)
#
# Compiles the target's sources in merged units of at most <size> files each,
# so that the headers, inline functions and templates that its files share
# are parsed and compiled once per merged unit instead of once per file, and
# the precompiled header is loaded once per merged unit. A merged unit holds
# files of one top folder (tests/game/..., src/render/...) in path order:
# adding or removing a file rewrites only its folder's units, and editing one
# file recompiles at most <size> files. The merged units take the places of
# their files in the target, so static initialisers (and the tests that they
# register) keep their order. Sources with flags of their own (generated
# files, the unit that names the source folder) stay units of their own.
#
# KIVRA_MERGED_UNITS=OFF compiles every file alone again (to compare, or to
# find which file a name clash comes from).
option(KIVRA_MERGED_UNITS "Compile the tests' and the layers' files in merged units" ON)
function(kivra_merge_units target size)
    if(NOT KIVRA_MERGED_UNITS)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(merged_dir ${CMAKE_CURRENT_BINARY_DIR}/merged/${target})
    file(MAKE_DIRECTORY ${merged_dir})
    set(result)
    set(files)
    set(units)
    set(folder "")
    set(count 0)
    set(index 0)
    set(unit "")
    foreach(source IN LISTS sources)
        set(path ${source})
        if(NOT IS_ABSOLUTE ${path})
            set(path ${source_dir}/${path})
        endif()
        get_source_file_property(own_definitions ${path} COMPILE_DEFINITIONS)
        get_source_file_property(own_options ${path} COMPILE_OPTIONS)
        string(FIND ${path} ${CMAKE_SOURCE_DIR}/ in_sources)
        string(FIND ${path} ${CMAKE_BINARY_DIR}/ in_build)
        if(NOT path MATCHES "\\.cpp$" OR own_definitions OR own_options OR NOT in_sources EQUAL 0
           OR in_build EQUAL 0)
            list(APPEND result ${source})
            continue()
        endif()
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
        # The first two folders: tests/game, src/render, bench/core...
        get_filename_component(top ${relative} DIRECTORY)
        string(REGEX REPLACE "^([^/]+/[^/]+)/.*$" "\\1" top ${top})
        if(NOT top STREQUAL folder OR count EQUAL size)
            if(NOT top STREQUAL folder)
                set(index 0)
            else()
                math(EXPR index "${index} + 1")
            endif()
            set(folder ${top})
            set(count 0)
            string(REPLACE "/" "_" name "${top}_${index}")
            set(unit ${merged_dir}/${name}.cpp)
            list(APPEND result ${unit})
            list(APPEND units ${unit})
            set(text_${name} "// Generated: the files of ${target} compiled as one unit.\n")
        endif()
        math(EXPR count "${count} + 1")
        string(APPEND text_${name} "#include \"${path}\"\n")
        list(APPEND files ${path})
    endforeach()
    foreach(unit IN LISTS units)
        get_filename_component(name ${unit} NAME_WE)
        # Written only when its text changes, as the precompiled header's unit.
        file(CONFIGURE OUTPUT ${unit} CONTENT "${text_${name}}" @ONLY)
    endforeach()
    # The files stay in the target (editors and the include check see them),
    # compiled through their merged units only.
    set_source_files_properties(${files} PROPERTIES HEADER_FILE_ONLY ON)
    set_target_properties(${target} PROPERTIES SOURCES "${result};${files}")
endfunction()
