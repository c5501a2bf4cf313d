# The web build: the same game compiled to WebAssembly by Emscripten. Its libc++ and its ports
# differ from the desktop: Debian's header-only libraries are reached through a folder of links
# that holds only them (the whole system include folder would shadow Emscripten's libc), the
# coroutine header is mapped by our own, and there is no SDL: the page draws on a canvas.
set(QA_WEB_SYSTEM_INCLUDE ${CMAKE_BINARY_DIR}/system-include)
file(MAKE_DIRECTORY ${QA_WEB_SYSTEM_INCLUDE})
foreach(lib boost nlohmann fmt spdlog CLI toml++)
  if(NOT EXISTS ${QA_WEB_SYSTEM_INCLUDE}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${QA_WEB_SYSTEM_INCLUDE}/${lib} SYMBOLIC)
  endif()
endforeach()

add_library(qa_web_headers INTERFACE)
target_include_directories(qa_web_headers SYSTEM INTERFACE ${PROJECT_SOURCE_DIR}/cmake/web/include
  ${QA_WEB_SYSTEM_INCLUDE})
target_compile_definitions(qa_web_headers INTERFACE FMT_HEADER_ONLY SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL
  SPDLOG_NO_THREAD_ID BOOST_ASIO_DISABLE_THREADS BOOST_ASIO_NO_DEPRECATED
  # Asio still asks for std::result_of, which this libc++ hides in C++20 unless told otherwise.
  _LIBCPP_ENABLE_CXX20_REMOVED_TYPE_TRAITS)
target_compile_options(qa_web_headers INTERFACE -Wno-deprecated-experimental-coroutine)
# The game throws and catches (room-service errors through its tasks): Emscripten ignores
# exceptions unless told, and the browser's own WebAssembly exceptions are the cheapest way.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# The desktop's imported target names, so the folders' CMakeLists read the same in both builds.
foreach(name nlohmann_json::nlohmann_json fmt::fmt spdlog::spdlog Boost::boost Boost::headers Threads::Threads
    CLI11::CLI11 tomlplusplus::tomlplusplus)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES qa_web_headers)
endforeach()

# A program of the page: `target`.js, .wasm and .data, published with the page (index.html
# loading `target`.js) into `folder`, so that the folder is served as it is. The game's files
# go to /assets in its file system through the .data package, one download that starts with
# the script's; the sounds, the icons and the privacy note, which the page opens by their
# address, are published to `folder`/assets. Publishing (cmake/web/Publish.cmake) gives each
# file of the build a name carrying its content's digest and compressed twins, and runs on
# every build: cheap when nothing changed, and never stale.
function(qa_web_page target folder)
  set(page ${PROJECT_SOURCE_DIR}/frontend/web/page)
  set(assets ${PROJECT_SOURCE_DIR}/assets)
  set(linked ${CMAKE_CURRENT_BINARY_DIR}/${target}-linked)
  file(GLOB_RECURSE packed CONFIGURE_DEPENDS ${assets}/scenes/* ${assets}/pictures/*)
  target_link_options(${target} PRIVATE -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
    -sEXPORTED_RUNTIME_METHODS=[UTF8ToString,stringToUTF8,lengthBytesUTF8,FS] -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
    -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
    "SHELL:--preload-file ${assets}/scenes@/assets/scenes" "SHELL:--preload-file ${assets}/pictures@/assets/pictures")
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${linked}
    LINK_DEPENDS "${page}/page.js;${page}/canvas.js;${packed}")
  add_custom_target(${target}_page ALL
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${target} -DLINKED=${linked} -DPAGE=${page} -DASSETS=${assets} -DOUT=${folder}
      -P ${PROJECT_SOURCE_DIR}/cmake/web/Publish.cmake
    DEPENDS ${target}
    VERBATIM)
  qa_target_defaults(${target})
endfunction()
