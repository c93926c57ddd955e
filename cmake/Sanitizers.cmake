# The sanitizer builds, each in a build folder of its own:
#     cmake -S . -B build-asan -G Ninja -DVANTREL_SANITIZE=ON       (AddressSanitizer, leaks, UBSan)
#     cmake -S . -B build-tsan -G Ninja -DVANTREL_SANITIZE_THREAD=ON
option(VANTREL_SANITIZE "Build with AddressSanitizer (leaks detected) and UndefinedBehaviorSanitizer" OFF)
option(VANTREL_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)

if(VANTREL_SANITIZE AND VANTREL_SANITIZE_THREAD)
    message(FATAL_ERROR "VANTREL_SANITIZE and VANTREL_SANITIZE_THREAD cannot be combined")
endif()
if(VANTREL_SANITIZE)
    # Undefined behaviour stops the program, as a memory fault does, so that no report scrolls by in a
    # test that passes.
    set(flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${flags})
    add_link_options(${flags})
    # For the few tests that take from the process what the sanitizers need themselves.
    add_compile_definitions(VANTREL_SANITIZE=1)
    # GCC's flow analysis sees the instrumented code and reports uninitialised reads that are not there
    # (its manual warns of exactly this); the ordinary build keeps the warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
endif()
if(VANTREL_SANITIZE_THREAD)
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
endif()

# Gives every executable defined so far (the program, the tests, their helpers, the benchmarks) the
# sanitizers' default options, so that they hold however the executable is started: by ctest, by hand or
# by a test that runs it.
function(vantrel_sanitizer_defaults)
    if(NOT VANTREL_SANITIZE)
        return()
    endif()
    add_library(vantrel_sanitizer_defaults OBJECT ${CMAKE_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
    set(folders ${CMAKE_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                target_link_libraries(${target} PRIVATE vantrel_sanitizer_defaults)
            endif()
        endforeach()
        get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${below})
    endwhile()
endfunction()
