# kivra_layer(<name> FOLDERS <folder below src/>...
#             [EXCLUDE <file below src/>...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [PRIVATE_DEFS ...])
#
# One layer of the engine: a library of every source in its folders, with the
# one include root src/. Static by default; with KIVRA_LAYER_CHECK a shared
# library linked with -z defs, so that a symbol taken from a layer it does not
# link (one above it) fails the link. A layer with no sources yet is an
# interface library that still carries its dependencies.
function(kivra_layer name)
    cmake_parse_arguments(L "" "" "FOLDERS;EXCLUDE;PUBLIC_LIBS;PRIVATE_LIBS;PRIVATE_DEFS" ${ARGN})
    set(sources)
    foreach(folder IN LISTS L_FOLDERS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.c)
        list(APPEND sources ${found})
    endforeach()
    foreach(excluded IN LISTS L_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${excluded})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY KIVRA_LAYERS ${name})
    set_property(GLOBAL PROPERTY KIVRA_LAYER_FOLDERS_${name} ${L_FOLDERS})
    set(layers_used ${L_PUBLIC_LIBS} ${L_PRIVATE_LIBS})
    list(FILTER layers_used INCLUDE REGEX "^kivra_")
    set_property(GLOBAL PROPERTY KIVRA_LAYER_USES_${name} ${layers_used})
    if(NOT sources)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${L_PUBLIC_LIBS})
        return()
    endif()
    if(KIVRA_LAYER_CHECK)
        add_library(${name} SHARED ${sources})
        target_link_options(${name} PRIVATE -Wl,-z,defs)
        set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
    else()
        add_library(${name} STATIC ${sources})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${KIVRA_WARNINGS})
    kivra_unity_build(${name})
    kivra_use_std_pch(${name})
    target_compile_definitions(${name} PRIVATE ${L_PRIVATE_DEFS})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS} Threads::Threads)
endfunction()

# kivra_write_layer_table(<file>)
#
# Writes the layers declared so far, lowest first, as JSON: for each its
# folders below src/ and the layers it links (public or private). The include
# check (cmake/check_layers.py) reads it, so the layers it enforces are the
# ones the build links. Rewritten only when it changes.
function(kivra_write_layer_table file)
    get_property(layers GLOBAL PROPERTY KIVRA_LAYERS)
    set(entries)
    foreach(layer IN LISTS layers)
        get_property(folders GLOBAL PROPERTY KIVRA_LAYER_FOLDERS_${layer})
        get_property(uses GLOBAL PROPERTY KIVRA_LAYER_USES_${layer})
        set(quoted_folders)
        foreach(folder IN LISTS folders)
            list(APPEND quoted_folders "\"${folder}\"")
        endforeach()
        set(quoted_uses)
        foreach(used IN LISTS uses)
            list(APPEND quoted_uses "\"${used}\"")
        endforeach()
        list(JOIN quoted_folders ", " folders)
        list(JOIN quoted_uses ", " uses)
        list(APPEND entries "  {\"name\": \"${layer}\", \"folders\": [${folders}], \"uses\": [${uses}]}")
    endforeach()
    list(JOIN entries ",\n" entries)
    file(WRITE ${file}.new "[\n${entries}\n]\n")
    file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
    file(REMOVE ${file}.new)
endfunction()
