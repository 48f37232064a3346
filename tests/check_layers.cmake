# Checks every include of the game's sources against the allowed edges of the
# README's layout section: lines "    FOLDER -> FOLDER ..." ("Qt" for Qt's own
# headers).
#   cmake -DROOT=<source dir> -P check_layers.cmake
include(${CMAKE_CURRENT_LIST_DIR}/layout.cmake)
list(LENGTH files n)
report_layout(layering "the includes of ${n} files keep to the README's layout")
