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

# The desktop's imported target names, so the folders' CMakeLists read the same in both builds.
foreach(name nlohmann_json::nlohmann_json fmt::fmt spdlog::spdlog Boost::boost Boost::headers Threads::Threads
    CLI11::CLI11 tomlplusplus::tomlplusplus)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES qa_web_headers)
endforeach()
