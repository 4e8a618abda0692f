# Compiler settings shared by every target of the project.

# Warnings for our own code only.
set(KIVRA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(KIVRA_WERROR)
    list(APPEND KIVRA_WARNINGS -Werror)
endif()
# g++ 12's flow-sensitive warnings report false positives at -O3 and under the
# sanitizers (inlined std::string and std::function internals); they stay
# warnings there rather than stopping the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND KIVRA_WARNINGS
        $<$<OR:$<CONFIG:Release>,$<BOOL:${KIVRA_SANITIZE}>>:-Wno-error=maybe-uninitialized>
        $<$<OR:$<CONFIG:Release>,$<BOOL:${KIVRA_SANITIZE}>>:-Wno-error=array-bounds>
        $<$<OR:$<CONFIG:Release>,$<BOOL:${KIVRA_SANITIZE}>>:-Wno-error=stringop-overflow>
        $<$<OR:$<CONFIG:Release>,$<BOOL:${KIVRA_SANITIZE}>>:-Wno-error=stringop-overread>
        $<$<OR:$<CONFIG:Release>,$<BOOL:${KIVRA_SANITIZE}>>:-Wno-error=restrict>
        $<$<OR:$<CONFIG:Release>,$<BOOL:${KIVRA_SANITIZE}>>:-Wno-error=null-dereference>
        $<$<OR:$<CONFIG:Release>,$<BOOL:${KIVRA_SANITIZE}>>:-Wno-error=dangling-pointer>)
endif()

if(KIVRA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(KIVRA_LAYER_CHECK)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
