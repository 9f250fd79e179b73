# What a person reads in the Windows and the web ZIP, included by the rules
# of each: the README and CONTRIBUTING.md, docs/ beside them, so that the README's links and those
# of the documents lead where they do in the repository, and the licence.
#
# The licence goes in as LICENSE.txt, which Windows opens with a double click;
# the README links it as LICENSE, so the ZIP's README is a copy that links
# LICENSE.txt. tests/packaging/zip_links.py checks, on each ZIP, that every
# relative link of every Markdown file in it leads to a file in it.
set(zip_readme ${CMAKE_CURRENT_BINARY_DIR}/zip/README.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REPLACE "](LICENSE)" "](LICENSE.txt)" readme "${readme}")
file(WRITE ${zip_readme}.new "${readme}")
# Written only when it changes, so that nothing is installed again for nothing.
file(COPY_FILE ${zip_readme}.new ${zip_readme} ONLY_IF_DIFFERENT)
file(REMOVE ${zip_readme}.new)

install(FILES ${zip_readme} ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# The documents and the pictures they show; nothing else that may lie in the folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION .
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.svg")
