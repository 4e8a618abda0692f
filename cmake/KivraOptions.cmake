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
