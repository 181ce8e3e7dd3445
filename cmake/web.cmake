# The browser build, configured by emcmake (scripts/web): the same engine, game and platform
# sources as the desktop, with the web twins of the platform parts, linked into a page
# (busline.html/.js/.wasm/.data) and, for timing the engine, a node program (busline_node.js).
# SDL2 and Bullet come prebuilt for WebAssembly from BUSLINE_WEB_DEPS.
set(BUSLINE_WEB_DEPS "" CACHE PATH "Install prefix of SDL2 and Bullet built for WebAssembly")
if(NOT BUSLINE_WEB_DEPS OR NOT EXISTS "${BUSLINE_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "BUSLINE_WEB_DEPS must name the prefix scripts/web builds SDL2 and Bullet into")
endif()

# The header-only libraries are the system's; only their folders are put on the include path,
# never /usr/include itself (its C library headers are not the browser's).
set(web_headers "${CMAKE_BINARY_DIR}/system-headers")
file(MAKE_DIRECTORY "${web_headers}")
foreach(dir nlohmann CLI stb)
  if(NOT EXISTS "${web_headers}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${web_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()

# No emscripten SDL port (it would download); the coroutine shim leans on the experimental names
# on purpose; EM_ASM's JavaScript names its arguments $0, $1.
add_compile_options(-sUSE_SDL=0 -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/web/include")
include_directories(SYSTEM "${web_headers}" "${web_headers}/stb" "${BUSLINE_WEB_DEPS}/include"
                    "${BUSLINE_WEB_DEPS}/include/SDL2" "${BUSLINE_WEB_DEPS}/include/bullet")

file(GLOB ENGINE_SOURCES CONFIGURE_DEPENDS src/engine/*.cpp)
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS src/game/*.cpp)
file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp src/platform/models/*.cpp)
# Desktop halves of the twins: a blocking loop, xdg-open.
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX "/(main_loop|xdg_url_opener)\\.cpp$")

add_library(busline_engine OBJECT ${ENGINE_SOURCES})
target_include_directories(busline_engine PUBLIC src)
target_compile_definitions(busline_engine PUBLIC BUSLINE_ASSET_DIR="/assets" BUSLINE_VERSION="${PROJECT_VERSION}")
include(${CMAKE_SOURCE_DIR}/cmake/translations.cmake)
busline_embed_translations(busline_engine)
add_library(busline_game OBJECT ${GAME_SOURCES})
target_link_libraries(busline_game PUBLIC busline_engine)
add_library(busline_platform OBJECT ${PLATFORM_SOURCES})
target_link_libraries(busline_platform PUBLIC busline_engine)
target_compile_options(busline_platform PRIVATE -Wno-unused-parameter)
include(${CMAKE_SOURCE_DIR}/cmake/shaders.cmake)
busline_embed_shaders(busline_platform)

# Exceptions are caught only where bad input is parsed (scene files, scripts, the command line);
# catching everywhere would route every call through JavaScript and slow the frame.
set_source_files_properties(src/engine/scene_loader.cpp src/engine/script_runner.cpp src/main.cpp
                            PROPERTIES COMPILE_OPTIONS "-fexceptions")

set(web_libs "${BUSLINE_WEB_DEPS}/lib/libSDL2.a" "${BUSLINE_WEB_DEPS}/lib/libBulletDynamics.a"
             "${BUSLINE_WEB_DEPS}/lib/libBulletCollision.a" "${BUSLINE_WEB_DEPS}/lib/libLinearMath.a")
# SDL's audio calls library functions from its inline JavaScript; the list is read from a file,
# as their "$" does not survive the shell.
set(web_link_common -fexceptions "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json" -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
                    -sEXIT_RUNTIME=0)

# The page. The shell and the start-up script live in web/.
add_executable(busline src/main.cpp)
target_link_libraries(busline PRIVATE busline_engine busline_game busline_platform ${web_libs})
set_target_properties(busline PROPERTIES OUTPUT_NAME "index" SUFFIX ".html")
set(font_dir /usr/share/fonts/truetype/dejavu)
# The fonts cut down to the characters of every shipped text (web/subset_fonts.py): most of the
# two full faces would be downloaded for nothing. Redone when any text changes.
set(web_fonts "${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf" "${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf")
file(GLOB_RECURSE web_texts CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*" "${CMAKE_SOURCE_DIR}/po/*.po"
     "${CMAKE_SOURCE_DIR}/src/*.cpp" "${CMAKE_SOURCE_DIR}/src/*.h")
add_custom_command(OUTPUT ${web_fonts}
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/web/subset_fonts.py" "${CMAKE_BINARY_DIR}/fonts"
          "${font_dir}/DejaVuSans.ttf" "${font_dir}/DejaVuSans-Bold.ttf"
          --texts "${CMAKE_SOURCE_DIR}/assets" "${CMAKE_SOURCE_DIR}/po" "${CMAKE_SOURCE_DIR}/src"
  DEPENDS "${CMAKE_SOURCE_DIR}/web/subset_fonts.py" ${web_texts} COMMENT "Cutting the fonts to the game's characters")
add_custom_target(busline_web_fonts DEPENDS ${web_fonts})
add_dependencies(busline busline_web_fonts)
target_link_options(busline PRIVATE ${web_link_common}
  -sENVIRONMENT=web -sUSE_WEBGL2=1 -sFULL_ES3=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sMINIFY_HTML=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','stackSave','stackRestore','UTF8ToString','addRunDependency','removeRunDependency']"
  "--shell-file=${CMAKE_SOURCE_DIR}/web/shell.html"
  "--pre-js=${CMAKE_SOURCE_DIR}/web/pre.js"
  "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
  "--preload-file=${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
  "--preload-file=${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
# The data file is packed at link time: a changed scene or page part links the page again.
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
set_property(TARGET busline APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/shell.html" "${CMAKE_SOURCE_DIR}/web/pre.js"
             "${CMAKE_SOURCE_DIR}/web/library_funcs.json" ${web_assets} ${web_fonts})

# The installed page's icons, drawn by the game's own icon code (run under node at build time).
add_executable(busline_web_icons web/make_web_icons.cpp src/platform/app_icon.cpp)
target_include_directories(busline_web_icons PRIVATE src)
target_link_options(busline_web_icons PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1)
set(web_icons "${CMAKE_BINARY_DIR}/icons/icon-192.png" "${CMAKE_BINARY_DIR}/icons/icon-512.png")
add_custom_command(OUTPUT ${web_icons}
  COMMAND node --no-experimental-fetch "$<TARGET_FILE:busline_web_icons>" "${CMAKE_BINARY_DIR}/icons"
  DEPENDS busline_web_icons COMMENT "Drawing the page's icons")
add_custom_target(busline_web_page_icons ALL DEPENDS ${web_icons})

# The page's own texts in every language, beside index.html (the shell loads them first).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB po_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/po/*.po")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/page_texts.js"
                   COMMAND ${Python3_EXECUTABLE} "${CMAKE_SOURCE_DIR}/tools/i18n_extract.py" --page-texts "${CMAKE_BINARY_DIR}/page_texts.js"
                   DEPENDS ${po_files} "${CMAKE_SOURCE_DIR}/web/shell.html" "${CMAKE_SOURCE_DIR}/tools/i18n_extract.py"
                   COMMENT "Writing the page's texts" VERBATIM)
add_custom_target(busline_page_texts ALL DEPENDS "${CMAKE_BINARY_DIR}/page_texts.js")
add_dependencies(busline busline_page_texts)

# The engine under node, reading the source tree's files directly: the headless runs and the
# autopilot, timed against the native build.
add_executable(busline_node src/main.cpp)
target_link_libraries(busline_node PRIVATE busline_engine busline_game busline_platform ${web_libs})
target_link_options(busline_node PRIVATE ${web_link_common} -sENVIRONMENT=node -sNODERAWFS=1 -sUSE_WEBGL2=1 -sFULL_ES3=1
  "--pre-js=${CMAKE_SOURCE_DIR}/web/node_pre.js")
