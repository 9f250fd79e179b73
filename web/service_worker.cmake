# Writes the page's service worker: web/service-worker.js with the page's
# files and its version, a digest of those files' names and bytes, so that the
# version follows from the files alone (the same in every build of the same
# files) and changes with any of them.
#
#   cmake -DFOLDER=<the page's files> -DFILES=<their names, ;-separated>
#         -DTEMPLATE=web/service-worker.js -DOUTPUT=<the worker> -P web/service_worker.cmake
foreach(variable FOLDER FILES TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "service_worker.cmake needs -D${variable}=...")
  endif()
endforeach()
set(digests "")
set(names "")
foreach(file IN LISTS FILES)
  file(SHA256 ${FOLDER}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND names "'${file}', ")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 20 GLSKETCH_PAGE_VERSION)
string(REGEX REPLACE ", $" "" GLSKETCH_PAGE_FILES "${names}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
