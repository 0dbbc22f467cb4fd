# Source lists are recursive: a file in a new folder is compiled without touching this file.
#
# The engine layer: everything under src/platform/. Engine components register themselves from
# their own files, so the layer is an object library (nothing can be dropped by the linker).
file(GLOB_RECURSE SG_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
add_library(sg_platform OBJECT ${SG_PLATFORM_SOURCES})
target_include_directories(sg_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The glTF reader is compiled in (platform/presentation/gltf.cpp) without the image codec its
# packaged library links, so only its header is used.
set(SG_PLATFORM_LIBRARIES SQLite::SQLite3 simdjson::simdjson fmt::fmt
                          PkgConfig::BULLET)
target_link_libraries(sg_platform PUBLIC ${SG_PLATFORM_LIBRARIES} ${CMAKE_DL_LIBS})
# The network clock opens libcurl (and with it TLS and name lookup) when it first asks for the time
# (platform/kits/clock/curl_library.cpp), so only its header is used here.
target_include_directories(sg_platform PRIVATE ${CURL_INCLUDE_DIRS})
target_compile_definitions(sg_platform PRIVATE TINYGLTF_NO_STB_IMAGE TINYGLTF_NO_STB_IMAGE_WRITE
                                               TINYGLTF_NO_EXTERNAL_IMAGE)

# The game's components, one folder per subsystem: every folder of src/ but the engine layer and
# the command line, found here so a new subsystem is compiled without touching this file. They
# register themselves too.
file(GLOB SG_SRC_ENTRIES LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src
     ${CMAKE_SOURCE_DIR}/src/*)
set(SG_SUBSYSTEMS)
foreach(entry ${SG_SRC_ENTRIES})
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${entry} AND NOT entry STREQUAL "platform" AND NOT entry STREQUAL "app")
    list(APPEND SG_SUBSYSTEMS ${entry})
  endif()
endforeach()
set(SG_GAME_SOURCES)
foreach(sub ${SG_SUBSYSTEMS})
  file(GLOB_RECURSE sub_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${sub}/*.cpp)
  list(APPEND SG_GAME_SOURCES ${sub_sources})
endforeach()
add_library(sg_game OBJECT ${SG_GAME_SOURCES})
target_link_libraries(sg_game PUBLIC sg_platform)

# The command line and the front ends.
file(GLOB_RECURSE SG_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
list(REMOVE_ITEM SG_APP_SOURCES ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
# src/app/web/ is the browser's side of the front end's seams, built by cmake/web.cmake only.
list(FILTER SG_APP_SOURCES EXCLUDE REGEX "/src/app/web/")
# The window front end (window, GL, sound output, image codecs) is a module of its own that the
# program opens only when a window is wanted, so a headless run maps none of those libraries. Its
# files are named here; a new file that uses them belongs in this list.
set(SG_DESKTOP_SOURCES
    ${CMAKE_SOURCE_DIR}/src/app/desktop.cpp ${CMAKE_SOURCE_DIR}/src/app/gl_renderer.cpp
    ${CMAKE_SOURCE_DIR}/src/app/gl_shaders.cpp ${CMAKE_SOURCE_DIR}/src/app/font_atlas.cpp
    ${CMAKE_SOURCE_DIR}/src/app/gl_driver.cpp ${CMAKE_SOURCE_DIR}/src/app/frame_loop.cpp)
list(REMOVE_ITEM SG_APP_SOURCES ${SG_DESKTOP_SOURCES})
add_library(sg_desktop MODULE ${SG_DESKTOP_SOURCES})
set_target_properties(sg_desktop PROPERTIES PREFIX "" OUTPUT_NAME sniper-desktop
                                            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(sg_desktop PRIVATE ${CMAKE_SOURCE_DIR}/src)
# The engine's code is the program's (it exports it, below): the module takes only the headers'
# libraries, which the program has loaded already, and its own.
target_link_libraries(sg_desktop PRIVATE ${SG_PLATFORM_LIBRARIES} SDL2::SDL2 PkgConfig::EPOXY PkgConfig::STB)

# The local time endpoint of `serve-clock` is a module too, opened only by that command.
set(SG_CLOCK_SERVER_SOURCES ${CMAKE_SOURCE_DIR}/src/app/clock_server.cpp)
list(REMOVE_ITEM SG_APP_SOURCES ${SG_CLOCK_SERVER_SOURCES})
add_library(sg_clock_server MODULE ${SG_CLOCK_SERVER_SOURCES})
set_target_properties(sg_clock_server PROPERTIES PREFIX "" OUTPUT_NAME sniper-clock-server
                                                 LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(sg_clock_server PRIVATE ${CMAKE_SOURCE_DIR}/src)

add_library(sg_app STATIC ${SG_APP_SOURCES})
target_link_libraries(sg_app PUBLIC sg_platform CLI11::CLI11 ${CMAKE_DL_LIBS})
# The objects of both libraries go straight into every program that links sg_app: inside the
# archive the linker would drop them, since nothing refers to them by symbol (they register
# themselves).
target_sources(sg_app INTERFACE $<TARGET_OBJECTS:sg_platform> $<TARGET_OBJECTS:sg_game>)
add_dependencies(sg_app sg_game sg_desktop sg_clock_server)
# Every program with the front end exports its symbols, so the modules bind to the engine in the
# program rather than to a copy of their own; the loader looks for a module next to the program,
# then where the build put it.
target_link_options(sg_app INTERFACE -rdynamic)
target_compile_definitions(sg_app PRIVATE SG_DESKTOP_MODULE="$<TARGET_FILE:sg_desktop>"
                                          SG_CLOCK_SERVER_MODULE="$<TARGET_FILE:sg_clock_server>")
add_executable(sniper ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(sniper PRIVATE sg_app)
