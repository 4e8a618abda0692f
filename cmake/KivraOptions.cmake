# Compiler settings shared by every target of the project.

# Warnings for our own code only.
set(KIVRA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(KIVRA_WERROR)
    list(APPEND KIVRA_WARNINGS -Werror)
    # gcc 12's -O3 inlines std::string's concatenation down to a memcpy whose
    # size it cannot bound and reports it as an overflow (gcc bug 105329):
    # the warning stays, as a warning, in the -O3 build only.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        list(APPEND KIVRA_WARNINGS $<$<CONFIG:Release>:-Wno-error=stringop-overflow>)
    endif()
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

# Merged units: the layers and the tests compile up to eight files of one
# folder (tests/game, src/render/...: the first two folders) in one unit, so
# that the headers, inline functions and templates that its files share are
# parsed and compiled once per unit instead of once per file, and the
# precompiled header is loaded once per unit. Adding or removing a file
# regroups only its folder, and editing one file recompiles at most eight.
# Sources with flags of their own (the generated records, the unit that names
# the source folder) stay units of their own.
#
# A file of a merged unit also sees what the files before it include and
# define, so a missing include goes unnoticed there. KIVRA_MERGED_REVERSED=ON
# (the sanitizer build) merges the same groups with their files in the
# opposite order: a file that leans on a neighbour's include compiles in at
# most one of the two builds, which CI both runs, at no extra compile time.
# KIVRA_MERGED_UNITS=OFF compiles every file alone (to find which file a
# clash comes from, or to be sure of a file's includes).
option(KIVRA_MERGED_UNITS "Compile the tests' and the layers' files in merged units" ON)
option(KIVRA_MERGED_REVERSED "Merge each unit's files in the opposite order" OFF)
set(KIVRA_MERGED_UNIT_SIZE 8)

# kivra_merge_groups(<target> <result variable>)
#
# Splits the target's mergeable sources, in their order, into runs of at most
# KIVRA_MERGED_UNIT_SIZE files of one folder; sets <result variable>_names to
# the runs' names (<folder>_<index>, index from 0 in each folder) and
# <result variable>_<name> to each run's files (absolute paths).
function(kivra_merge_groups target result)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(names)
    set(folder "")
    set(count 0)
    set(index 0)
    set(name "")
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
            continue()
        endif()
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
        get_filename_component(top ${relative} DIRECTORY)
        string(REGEX REPLACE "^([^/]+/[^/]+)/.*$" "\\1" top ${top})
        if(NOT top STREQUAL folder OR count EQUAL KIVRA_MERGED_UNIT_SIZE)
            if(NOT top STREQUAL folder)
                set(index 0)
            else()
                math(EXPR index "${index} + 1")
            endif()
            set(folder ${top})
            set(count 0)
            string(REPLACE "/" "_" name "${top}_${index}")
            list(APPEND names ${name})
            set(files_${name})
        endif()
        math(EXPR count "${count} + 1")
        list(APPEND files_${name} ${path})
    endforeach()
    set(${result}_names ${names} PARENT_SCOPE)
    foreach(name IN LISTS names)
        set(${result}_${name} ${files_${name}} PARENT_SCOPE)
    endforeach()
endfunction()

# kivra_unity_build(<target>)
#
# Merges a target's files with CMake's own unity build, one group per run of
# kivra_merge_groups. CMake orders a target's group units by a hash of their
# names, so the order of the files' static initialisers is not theirs: no
# file of a layer relies on another's having run (a program takes a static
# library's objects in the order its links need them in any case), and the
# test program registers its tests in that order, which no test depends on
# (CI runs them shuffled too).
function(kivra_unity_build target)
    if(NOT KIVRA_MERGED_UNITS)
        return()
    endif()
    kivra_merge_groups(${target} merge)
    foreach(name IN LISTS merge_names)
        set_source_files_properties(${merge_${name}} PROPERTIES UNITY_GROUP ${name})
    endforeach()
    # A group unit includes its files in the target's order of sources.
    if(KIVRA_MERGED_REVERSED)
        get_target_property(sources ${target} SOURCES)
        list(REVERSE sources)
        set_target_properties(${target} PROPERTIES SOURCES "${sources}")
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
