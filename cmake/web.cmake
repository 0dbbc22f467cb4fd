# The browser build (emcmake, Debian's emscripten): the engine, the game and the command line for
# Node (`sniper-cli.js`), and the page's program. The libraries come from the cache that
# scripts/web_libs.sh fills from Debian's source packages (SG_WEB_PREFIX); the header-only ones are
# the desktop's own packages' headers, copied so that no host system header is seen.
if(NOT SG_WEB_PREFIX OR NOT EXISTS ${SG_WEB_PREFIX}/.complete)
  message(FATAL_ERROR "SG_WEB_PREFIX must name the libraries scripts/web_libs.sh built")
endif()

# clang 14 turns C++20's symmetric transfer between routines into WebAssembly tail calls; C++
# exceptions are caught (the readers report through them).
# Its libc++ lacks a few C++20 pieces the code uses: platform/base/std_compat.hpp supplies them
# ahead of every file (coroutines come from std::experimental, which clang 14 warns of).
add_compile_options(-mtail-call -fexceptions -Wno-deprecated-experimental-coroutine
                    "SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/base/std_compat.hpp")
add_link_options(-mtail-call -fexceptions)

set(SG_WEB_SYSINCLUDE ${CMAKE_BINARY_DIR}/sysinclude)
file(MAKE_DIRECTORY ${SG_WEB_SYSINCLUDE})
file(COPY /usr/include/stb /usr/include/CLI /usr/include/nlohmann /usr/include/tiny_gltf.h
     DESTINATION ${SG_WEB_SYSINCLUDE})
# Only the types and constants of the HTTP library: the clock opens it at run time, and the browser
# build has none to open (the page's clock goes through fetch instead).
file(GLOB SG_CURL_HEADERS /usr/include/curl /usr/include/*/curl)
list(GET SG_CURL_HEADERS 0 SG_CURL_HEADER_DIR)
file(COPY ${SG_CURL_HEADER_DIR} DESTINATION ${SG_WEB_SYSINCLUDE})

function(sg_web_library name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${SG_WEB_PREFIX}/include ${ARGN})
endfunction()
sg_web_library(sg_web_libs ${SG_WEB_PREFIX}/include/bullet ${SG_WEB_SYSINCLUDE} ${SG_WEB_SYSINCLUDE}/stb)
target_link_libraries(
  sg_web_libs
  INTERFACE ${SG_WEB_PREFIX}/lib/libBulletSoftBody.a ${SG_WEB_PREFIX}/lib/libBulletDynamics.a
            ${SG_WEB_PREFIX}/lib/libBulletCollision.a ${SG_WEB_PREFIX}/lib/libLinearMath.a
            ${SG_WEB_PREFIX}/lib/libsqlite3.a ${SG_WEB_PREFIX}/lib/libsimdjson.a
            ${SG_WEB_PREFIX}/lib/libfmt.a)

file(GLOB_RECURSE SG_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
add_library(sg_platform OBJECT ${SG_PLATFORM_SOURCES})
target_include_directories(sg_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(sg_platform PUBLIC sg_web_libs)
target_compile_definitions(sg_platform PRIVATE TINYGLTF_NO_STB_IMAGE TINYGLTF_NO_STB_IMAGE_WRITE
                                               TINYGLTF_NO_EXTERNAL_IMAGE)

file(GLOB SG_SRC_ENTRIES LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src
     ${CMAKE_SOURCE_DIR}/src/*)
set(SG_GAME_SOURCES)
foreach(entry ${SG_SRC_ENTRIES})
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${entry} AND NOT entry STREQUAL "platform" AND NOT entry STREQUAL "app")
    file(GLOB_RECURSE sub_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${entry}/*.cpp)
    list(APPEND SG_GAME_SOURCES ${sub_sources})
  endif()
endforeach()
add_library(sg_game OBJECT ${SG_GAME_SOURCES})
target_link_libraries(sg_game PUBLIC sg_platform)

# The command line without its modules: a window or the local time endpoint asked for in Node is
# refused by the module loader, as on a desktop without them.
file(GLOB_RECURSE SG_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
# src/app/web/ holds the browser's side of the seams the desktop fills in its own files.
foreach(f main.cpp desktop.cpp gl_renderer.cpp gl_shaders.cpp font_atlas.cpp gl_driver.cpp clock_server.cpp
          desktop_os.cpp frame_loop.cpp)
  list(REMOVE_ITEM SG_APP_SOURCES ${CMAKE_SOURCE_DIR}/src/app/${f})
endforeach()
add_library(sg_app STATIC ${SG_APP_SOURCES})
target_link_libraries(sg_app PUBLIC sg_platform)
target_sources(sg_app INTERFACE $<TARGET_OBJECTS:sg_platform> $<TARGET_OBJECTS:sg_game>)

# `node sniper-cli.js run ...`: the headless runner, reading and writing the real file system.
add_executable(sniper-cli ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(sniper-cli PRIVATE sg_app)
target_link_options(sniper-cli PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                    -sEXIT_RUNTIME=1 -sTOTAL_STACK=8388608)


# The page: the desktop front end itself, over SDL's emscripten backend (a canvas, WebGL 2 and the
# browser's audio), with the seams in src/app/web/. OpenGL's header is the GLES 3 one there; the
# frame loop runs on the browser's animation frames (web/web_frame_loop.cpp).
set(SG_WEB_GL_INCLUDE ${CMAKE_BINARY_DIR}/glinclude)
file(WRITE ${SG_WEB_GL_INCLUDE}/epoxy/gl.h "#pragma once\n#include <GLES3/gl3.h>\n")
file(GLOB_RECURSE SG_PAGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
foreach(f main.cpp clock_server.cpp desktop_os.cpp gl_driver.cpp desktop_loader.cpp frame_loop.cpp)
  list(REMOVE_ITEM SG_PAGE_SOURCES ${CMAKE_SOURCE_DIR}/src/app/${f})
endforeach()
set(SG_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
add_executable(sniper-page ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${SG_PAGE_SOURCES}
                           $<TARGET_OBJECTS:sg_platform> $<TARGET_OBJECTS:sg_game>)
target_include_directories(sniper-page PRIVATE ${CMAKE_SOURCE_DIR}/src
                                               ${SG_WEB_PREFIX}/include/SDL2)
target_include_directories(sniper-page SYSTEM PRIVATE ${SG_WEB_GL_INCLUDE})
target_link_libraries(sniper-page PRIVATE sg_web_libs ${SG_WEB_PREFIX}/lib/libSDL2.a)
set_target_properties(sniper-page PROPERTIES OUTPUT_NAME sniper RUNTIME_OUTPUT_DIRECTORY ${SG_PAGE_DIR})
set(SG_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
target_link_options(
  sniper-page PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8388608 -sEXIT_RUNTIME=0
  -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=callMain,FS -lidbfs.js
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=sg_web_page_support
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/src/app/web/web_library.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/game@/game" "SHELL:--preload-file ${SG_FONT}@${SG_FONT}")
set_property(TARGET sniper-page APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/web/index.html
                                                         ${CMAKE_SOURCE_DIR}/src/app/web/web_library.js)
add_custom_command(TARGET sniper-page POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/app/web/index.html ${SG_PAGE_DIR}/index.html)
