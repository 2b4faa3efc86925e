# The browser build (emcmake): the same engine and game, with the platform parts that differ in a
# browser (downloads through fetch, the page's main loop, progress kept in IndexedDB) in *_web.cpp
# files. The libraries are the Debian source packages built by tools/web-deps; their install
# prefixes come in BULWARK_WEB_PREFIXES (a CMake file that sets BW_WEB_<NAME>).
if(NOT BULWARK_WEB_PREFIXES)
  message(FATAL_ERROR "Set BULWARK_WEB_PREFIXES (tools/web-build does)")
endif()
include(${BULWARK_WEB_PREFIXES})

# Header-only libraries straight from Debian's /usr/include, without the rest of it (the C library
# there is not emscripten's).
set(BW_WEB_HEADERS ${CMAKE_BINARY_DIR}/debian-headers)
file(MAKE_DIRECTORY ${BW_WEB_HEADERS})
foreach(dir glm nlohmann stb)
  if(NOT EXISTS ${BW_WEB_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${BW_WEB_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

set(BW_WEB_COMPILE -fexceptions -Wno-deprecated-experimental-coroutine
  "SHELL:-include ${CMAKE_SOURCE_DIR}/web/include/cxx_compat.h") # the coroutine types: web/include/coroutine
set(BW_WEB_INCLUDES ${CMAKE_SOURCE_DIR}/web/include ${BW_WEB_HEADERS} ${BW_WEB_HEADERS}/stb ${BW_WEB_SDL2}/include ${BW_WEB_SDL2}/include/SDL2
  ${BW_WEB_SDL2_TTF}/include ${BW_WEB_BULLET}/include/bullet ${BW_WEB_BOX2D}/include
  ${BW_WEB_PUGIXML}/include ${BW_WEB_SQLITE3}/include)

set(BW_DESKTOP_ONLY ".*/(net/net|window/offscreen_context|app/main|app/windowed)\\.cpp$")
file(GLOB_RECURSE BW_WEB_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/core/*.cpp ${CMAKE_SOURCE_DIR}/frontend/*.cpp
  ${CMAKE_SOURCE_DIR}/missions/*.cpp ${CMAKE_SOURCE_DIR}/monetisation/*.cpp)
file(GLOB BW_WEB_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
list(APPEND BW_WEB_SOURCES ${BW_WEB_APP_SOURCES})
list(FILTER BW_WEB_SOURCES EXCLUDE REGEX ${BW_DESKTOP_ONLY})

add_executable(bulwark ${BW_WEB_SOURCES})
set_target_properties(bulwark PROPERTIES SUFFIX ".js")
target_include_directories(bulwark PRIVATE ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})
target_include_directories(bulwark SYSTEM PRIVATE ${BW_WEB_INCLUDES})
target_compile_options(bulwark PRIVATE ${BW_WEB_COMPILE})
target_compile_definitions(bulwark PRIVATE GLM_FORCE_XYZW_ONLY BULWARK_CONTENT_DIR="/content"
  BULWARK_VERSION="${PROJECT_VERSION}")

# Content and the fonts the text is drawn with, packed at the paths the game reads them from.
set(BW_WEB_FONTS /usr/share/fonts/opentype/comic-neue)
target_link_options(bulwark PRIVATE -fexceptions -O2
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=4194304
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,addRunDependency,removeRunDependency,stringToUTF8,UTF8ToString] -lidbfs.js
  -sEXIT_RUNTIME=0 -sFETCH=0
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${BW_WEB_FONTS}/ComicNeue-Regular.otf@${BW_WEB_FONTS}/ComicNeue-Regular.otf"
  "SHELL:--preload-file ${BW_WEB_FONTS}/ComicNeue-Bold.otf@${BW_WEB_FONTS}/ComicNeue-Bold.otf"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js")
set_property(TARGET bulwark APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js
  ${CMAKE_SOURCE_DIR}/web/library.js)
target_link_libraries(bulwark PRIVATE
  ${BW_WEB_SDL2_TTF}/lib/libSDL2_ttf.a ${BW_WEB_FREETYPE}/lib/libfreetype.a ${BW_WEB_SDL2}/lib/libSDL2.a
  ${BW_WEB_BULLET}/lib/libBulletDynamics.a ${BW_WEB_BULLET}/lib/libBulletCollision.a
  ${BW_WEB_BULLET}/lib/libLinearMath.a ${BW_WEB_BOX2D}/lib/libbox2d.a ${BW_WEB_PUGIXML}/lib/libpugixml.a
  ${BW_WEB_SQLITE3}/lib/libsqlite3.a)

# The page around the game: written by hand, copied as it is.
foreach(f index.html sw.js manifest.webmanifest icon.svg)
  configure_file(${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
endforeach()
