# Compiler settings shared by every target of the project.

# Warnings for our own code only.
set(KIVRA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(KIVRA_WERROR)
    list(APPEND KIVRA_WARNINGS -Werror)
endif()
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
