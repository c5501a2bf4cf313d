# Publishing the page (cmake/web/Publish.cmake) over and over into one folder, as rebuilds do:
# every file gets its digested name and its twins, the page names the newest build, the
# previous build's files stay for pages still loading it and older ones go, and an unchanged
# build writes nothing. Run as `cmake -DSOURCE=<repository> -DWORK=<scratch folder> -P`.
set(linked ${WORK}/linked)
set(assets ${WORK}/assets)
set(out ${WORK}/dist)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${linked}/qagame.js "console.log(1)")
file(WRITE ${linked}/qagame.data "data")
file(WRITE ${assets}/sounds/open.mp3 "mp3")
file(WRITE ${assets}/web/icon-192.png "png192")
file(WRITE ${assets}/web/icon-512.png "png512")
file(WRITE ${assets}/privacy-web.html "<p>privacy</p>")

function(publish wasm)
  file(WRITE ${linked}/qagame.wasm "${wasm}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=qagame -DLINKED=${linked} -DPAGE=${SOURCE}/frontend/web/page
    -DASSETS=${assets} -DOUT=${out} -P ${SOURCE}/cmake/web/Publish.cmake RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "publishing failed")
  endif()
endfunction()
function(expect)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "expected: ${ARGN}")
  endif()
endfunction()
function(wasm_named content var)
  string(SHA256 digest "${content}")
  string(SUBSTRING ${digest} 0 12 digest)
  set(${var} qagame.${digest}.wasm PARENT_SCOPE)
endfunction()

publish("build one")
wasm_named("build one" one)
file(READ ${out}/index.html page)
expect(EXISTS ${out}/${one})
foreach(twin gz br)
  expect(EXISTS ${out}/${one}.${twin})
  expect(EXISTS ${out}/index.html.${twin})
endforeach()
string(FIND "${page}" "\"qagame.wasm\": \"${one}\"" at)
expect(NOT at EQUAL -1)
string(REGEX MATCH "src=\"qagame\\.[0-9a-f]+\\.js\"" script "${page}")
expect(script MATCHES "qagame")
# Sounds and pictures are compressed already: no twins.
file(GLOB packed ${out}/assets/sounds/*.mp3* ${out}/assets/web/*.png*)
list(LENGTH packed count)
expect(count EQUAL 3)

# Unchanged: nothing is written again.
file(TIMESTAMP ${out}/index.html before "%s")
execute_process(COMMAND sleep 1.1)
publish("build one")
file(TIMESTAMP ${out}/index.html after "%s")
expect(before STREQUAL after)

publish("build two")
wasm_named("build two" two)
file(READ ${out}/index.html page)
string(FIND "${page}" "${two}" at)
expect(NOT at EQUAL -1)
expect(EXISTS ${out}/${one})  # the previous build stays
expect(EXISTS ${out}/${one}.gz)

publish("build three")
wasm_named("build three" three)
expect(EXISTS ${out}/${three})
expect(EXISTS ${out}/${two})
expect(NOT EXISTS ${out}/${one})  # older ones go, twins with them
expect(NOT EXISTS ${out}/${one}.br)
expect(EXISTS ${out}/assets/privacy.html)
file(REMOVE_RECURSE ${WORK})
