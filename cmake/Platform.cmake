# The one place that chooses what a platform builds. Each seam of the table in docs/web.md is a
# variable below, and the folders build from these variables without asking which platform
# this is. A new platform (a phone app, say) is one more block that fills every variable.
#
#   QA_PLATFORM                 its name, for messages
#   QA_PLATFORM_DIRS            folders only this platform builds
#   QA_WITH_ROOM_SERVER         the room server, its start inside the game and the QR codes it draws
#   QA_WITH_WINDOW_TOOLS        the SDL tools: the asset generator, the virtual display of window tests
#   QA_PREFS_STORE[_LIBS]       platform/prefs: where a frame's preferences are committed
#   QA_ROOM_TRANSPORT[_LIBS]    platform/roomclient: the WebSocket under the room client
#   QA_SYSTEM_BROWSER           platform/system: opening an address in the system browser
#   QA_PICTURE_DOWNLOAD[_LIBS]  platform/download: fetching and decoding a picture by address
#   QA_DEVICE_HARNESS           platform/device: device threads and the stdio automation channel
#   QA_FRONT_END[_LIBS, _LINK_OPTIONS]  frontend/: the window or canvas, its loop, text and sounds
#   QA_START[_LIBS]             launcher/: the entry point (flags and settings file, or the page's address)
#   QA_HOST_TOOL_LINK_OPTIONS   how a build step's own program (questions/tools) is made runnable
#   qa_platform_program(TARGET FOLDER)  what makes a linked program playable (the page's files)
# What the start file chooses at run time (the data folders, the asset path) is in the same
# table of docs/web.md.
if(EMSCRIPTEN)
  set(QA_PLATFORM page)
  set(QA_PLATFORM_DIRS bench/web)  # the page's frame-time benchmark
  # The browser client only: no room server, no SDL window, no test programs of the desktop.
  set(QA_BUILD_TESTS OFF CACHE BOOL "" FORCE)
  set(QA_BUILD_BENCH OFF CACHE BOOL "" FORCE)
  include(${CMAKE_CURRENT_LIST_DIR}/Web.cmake)
  set(QA_WITH_ROOM_SERVER OFF)
  set(QA_WITH_WINDOW_TOOLS OFF)
  set(QA_PREFS_STORE PrefsBrowserStore.cpp)
  set(QA_PREFS_STORE_LIBS)
  set(QA_ROOM_TRANSPORT TransportBrowser.cpp)
  set(QA_ROOM_TRANSPORT_LIBS -lwebsocket.js)
  set(QA_SYSTEM_BROWSER BrowserPage.cpp)
  set(QA_PICTURE_DOWNLOAD PictureDownloaderBrowser.cpp)
  set(QA_PICTURE_DOWNLOAD_LIBS)
  set(QA_DEVICE_HARNESS)
  set(QA_FRONT_END web/PageWindow.cpp web/BrowserCanvas.cpp draw/SceneRenderer.cpp draw/Widgets.cpp)
  set(QA_FRONT_END_LIBS)
  set(QA_FRONT_END_LINK_OPTIONS "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/frontend/web/page/page.js"
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/frontend/web/page/canvas.js")
  set(QA_START PageMain.cpp)
  set(QA_START_LIBS)
  # Run by Node during the build, on the real files; compiled synchronously, since this
  # Emscripten would fetch() its wasm by a file path in a Node that has fetch().
  set(QA_HOST_TOOL_LINK_OPTIONS -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
  function(qa_platform_program target folder)
    qa_web_page(${target} ${folder})
  endfunction()
else()
  set(QA_PLATFORM desktop)
  set(QA_PLATFORM_DIRS)
  include(${CMAKE_CURRENT_LIST_DIR}/Dependencies.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/DebugInfo.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/Linker.cmake)
  set(QA_WITH_ROOM_SERVER ON)
  set(QA_WITH_WINDOW_TOOLS ON)
  set(QA_PREFS_STORE PrefsSqliteStore.cpp Checkpointer.cpp)
  set(QA_PREFS_STORE_LIBS SQLite::SQLite3)
  set(QA_ROOM_TRANSPORT Transport.cpp)
  set(QA_ROOM_TRANSPORT_LIBS OpenSSL::SSL OpenSSL::Crypto)
  set(QA_SYSTEM_BROWSER Browser.cpp)
  set(QA_PICTURE_DOWNLOAD Decode.cpp PictureDownloader.cpp Transfer.cpp)
  set(QA_PICTURE_DOWNLOAD_LIBS CURL::libcurl PkgConfig::SDL2 PkgConfig::SDL2_IMAGE)
  set(QA_DEVICE_HARNESS DeviceThread.cpp StdioControl.cpp)
  set(QA_FRONT_END Window.cpp SoundPlayer.cpp draw/FontSet.cpp draw/Painter.cpp draw/PictureTextures.cpp
    draw/SceneRenderer.cpp draw/SdlCanvas.cpp draw/TextRenderer.cpp draw/Widgets.cpp)
  set(QA_FRONT_END_LIBS PkgConfig::SDL2 PkgConfig::SDL2_TTF PkgConfig::SDL2_IMAGE PkgConfig::SDL2_MIXER
    PkgConfig::FONTCONFIG)
  set(QA_FRONT_END_LINK_OPTIONS)
  set(QA_START main.cpp)
  set(QA_START_LIBS qa_embedded_server qa_invite_desktop)
  set(QA_HOST_TOOL_LINK_OPTIONS)
  function(qa_platform_program target folder)
    qa_target_defaults(${target})
  endfunction()
endif()
