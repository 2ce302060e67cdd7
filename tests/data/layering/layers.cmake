# The real allowed edges, over a tree holding forbidden includes.
include(${CMAKE_CURRENT_LIST_DIR}/../../../src/layers.cmake)
