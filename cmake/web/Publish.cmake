# Publishes a page program into the folder a web server serves as it is (OUT): the linked
# PROGRAM.js, .wasm and .data of LINKED, the sounds of ASSETS/sounds and the icons of
# ASSETS/web under names that carry a digest of their content (qagame.1f2e3d4c5b6a.wasm), so a
# browser may keep them for a year; then the page (PAGE/index.html), the web app manifest and
# the service worker, which name them, under fixed names that are always revalidated. Each
# compressible file gets a gzip (.gz) and a brotli (.br) twin next to it.
#
# A page already open keeps working while a new build is published: the new files are written
# first and the page last, each by a rename, and the files of the build before stay until the
# next one. Unchanged files are not written again, so publishing an unchanged build costs a
# few digests.
cmake_policy(SET CMP0057 NEW)  # IN_LIST

set(list_file ${OUT}/.published)
file(MAKE_DIRECTORY ${OUT})

# Writes `content` to `file` through a rename, with its twins first, unless it is there as is.
function(publish_text file content)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file}.new "${content}")
  compress_twins(${file}.new ${file})
  file(RENAME ${file}.new ${file})
endfunction()

# The .gz and .br twins of `source`, written as `target`.gz and `target`.br.
function(compress_twins source target)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${target}.gz.new COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND brotli -q 11 -f -o ${target}.br.new ${source} COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${target}.gz.new ${target}.gz)
  file(RENAME ${target}.br.new ${target}.br)
endfunction()

# Copies `source` to OUT/`folder` under its digested name; `served` (the name the page asks
# for, relative to OUT) is mapped to it in the page's file map.
set(file_map "")
set(published "")
function(publish_file source folder compress)
  file(SHA256 ${source} digest)
  string(SUBSTRING ${digest} 0 12 digest)
  get_filename_component(stem ${source} NAME_WLE)
  get_filename_component(extension ${source} LAST_EXT)
  get_filename_component(name ${source} NAME)
  set(digested "${stem}.${digest}${extension}")
  if(folder)
    set(served "${folder}/${name}")
    set(digested "${folder}/${digested}")
  else()
    set(served "${name}")
  endif()
  if(NOT EXISTS ${OUT}/${digested})
    get_filename_component(dir ${OUT}/${digested} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    if(compress)
      compress_twins(${source} ${OUT}/${digested})
    endif()
    file(COPY_FILE ${source} ${OUT}/${digested}.new)
    file(RENAME ${OUT}/${digested}.new ${OUT}/${digested})
  endif()
  set(entry "\"${served}\": \"${digested}\"")
  if(file_map)
    set(entry ", ${entry}")
  endif()
  set(file_map "${file_map}${entry}" PARENT_SCOPE)
  set(published ${published} ${digested} PARENT_SCOPE)
endfunction()

foreach(extension js wasm data)
  publish_file(${LINKED}/${PROGRAM}.${extension} "" TRUE)
endforeach()
file(GLOB sounds ${ASSETS}/sounds/*)
foreach(sound ${sounds})
  publish_file(${sound} assets/sounds FALSE)
endforeach()
file(GLOB icons ${ASSETS}/web/*.png)
foreach(icon ${icons})
  publish_file(${icon} assets/web FALSE)
endforeach()
string(REGEX MATCH "\"${PROGRAM}.js\": \"([^\"]+)\"" found "${file_map}")
set(program_js ${CMAKE_MATCH_1})
string(REGEX MATCH "\"assets/web/icon-192.png\": \"([^\"]+)\"" found "${file_map}")
set(icon_192 ${CMAKE_MATCH_1})
string(REGEX MATCH "\"assets/web/icon-512.png\": \"([^\"]+)\"" found "${file_map}")
set(icon_512 ${CMAKE_MATCH_1})

# The privacy note is opened by its own address, from the game and from links: no digest. The
# page has its own, which speaks of the browser's storage rather than a data folder.
file(READ ${ASSETS}/privacy-web.html privacy)
publish_text(${OUT}/assets/privacy.html "${privacy}")

# The service worker keeps the digested files and the page; its cache's name changes with
# them, so a new build replaces the old cache once it is all fetched.
list(JOIN published "\", \"" files)
string(SHA256 build_id "${file_map}")
string(SUBSTRING ${build_id} 0 12 build_id)
configure_file(${PAGE}/sw.js ${OUT}/sw.js.in @ONLY)
file(READ ${OUT}/sw.js.in worker)
file(REMOVE ${OUT}/sw.js.in)
publish_text(${OUT}/sw.js "${worker}")
configure_file(${PAGE}/manifest.webmanifest ${OUT}/manifest.in @ONLY)
file(READ ${OUT}/manifest.in manifest)
file(REMOVE ${OUT}/manifest.in)
publish_text(${OUT}/manifest.webmanifest "${manifest}")
configure_file(${PAGE}/index.html ${OUT}/index.in @ONLY)
file(READ ${OUT}/index.in page)
file(REMOVE ${OUT}/index.in)
publish_text(${OUT}/index.html "${page}")

# The files of the build before this one stay for pages still loading it; older ones go.
set(previous "")
if(EXISTS ${list_file})
  file(STRINGS ${list_file} previous)
endif()
file(GLOB_RECURSE present RELATIVE ${OUT} ${OUT}/*.*.*)
foreach(file ${present})
  string(REGEX REPLACE "\\.(gz|br)$" "" base ${file})
  if(NOT base IN_LIST published AND NOT base IN_LIST previous AND base MATCHES "\\.[0-9a-f]+\\.[a-z0-9]+$")
    file(REMOVE ${OUT}/${file})
  endif()
endforeach()
if(NOT previous STREQUAL published)
  list(JOIN published "\n" lines)
  file(WRITE ${list_file} "${lines}\n")
endif()
