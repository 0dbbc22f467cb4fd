# Source lists are recursive: a file in a new folder is compiled without touching this file.
#
# The engine layer: everything under src/platform/. Engine components register themselves from
# their own files, so the layer is an object library (nothing can be dropped by the linker).
file(GLOB_RECURSE SG_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
add_library(sg_platform OBJECT ${SG_PLATFORM_SOURCES})
target_include_directories(sg_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(sg_platform PUBLIC SQLite::SQLite3 simdjson::simdjson nlohmann_json::nlohmann_json
                                         fmt::fmt PkgConfig::BULLET TinyGLTF::TinyGLTF CURL::libcurl)

# The game's components, one folder per subsystem; they register themselves too.
set(SG_SUBSYSTEMS core aiming actioncam targets enemies scoring flow economy services toolkit sidescenes)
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
add_library(sg_app STATIC ${SG_APP_SOURCES})
target_link_libraries(sg_app PUBLIC sg_platform CLI11::CLI11)
# The objects of both libraries go straight into every program that links sg_app: inside the
# archive the linker would drop them, since nothing refers to them by symbol (they register
# themselves).
target_sources(sg_app INTERFACE $<TARGET_OBJECTS:sg_platform> $<TARGET_OBJECTS:sg_game>)
add_dependencies(sg_app sg_game)
# The desktop front end: window, GL, images, fonts and sound. Only sg_app sees them, so the engine
# layer stays free of any windowing library.
target_link_libraries(sg_app PRIVATE SDL2::SDL2 PkgConfig::EPOXY PkgConfig::STB)
# The local time endpoint of `serve-clock`.
target_link_libraries(sg_app PRIVATE PkgConfig::HTTPLIB)
add_executable(sniper ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(sniper PRIVATE sg_app)
