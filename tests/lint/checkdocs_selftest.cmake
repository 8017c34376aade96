# cmake -DCHECKER=checkdocs.cmake -DSOURCE_ROOT=docsfixture -P checkdocs_selftest.cmake
#
# Runs the document check over the fixture tree with the fixture's allow list and passes only
# when it fails with exactly the faults planted there: a missing page, a missing picture (written
# as Markdown and as HTML, and beside a page in docs/), a link to a file outside the project
# folder, a reference-style link to a missing page, a class that src/ does not define and one that
# it only declares, a missing file among a path's choices, an allow-list entry without a reason
# and one naming nothing on the page. The fixture's links that resolve (with a fragment, a title,
# to a folder, from the project folder's top), web and mail addresses, links inside code, names
# that src/ defines (nested, templated, marked [[nodiscard]], an alias, a namespace), lower-case
# names and the allowed Qt class must not be reported.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -DALLOW_LIST=${SOURCE_ROOT}/docs.allow
          -P ${CHECKER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(result EQUAL 0)
  message(FATAL_ERROR "the check passed documents with broken links and unknown names:\n${output}")
endif()

set(expected
  "broken link: README.md:8: docs/missing.md"
  "broken link: README.md:8: docs/images/gone.png"
  "broken link: README.md:9: ../CMakeLists.txt"
  "broken link: README.md:17: docs/images/hidden.png"
  "broken link: docs/guide.md:4: images/gone.png"
  "broken link: docs/guide.md:11: notes.md"
  "unknown class: docs/architecture.md:9: GhostClass (in `GhostClass`)"
  "unknown class: docs/architecture.md:9: Declared (in `app::Declared`)"
  "unknown file: docs/architecture.md:12: app/realthing.cpp"
  "doc name allow list: 'QFrame' is not"
  "doc name allow list: 'Unwritten' is written nowhere")
include(${CMAKE_CURRENT_LIST_DIR}/../support/expectreported.cmake)
expect_reported("${output}" "(broken link|unknown class|unknown file|doc name allow list): " ${expected})
