# The picture probe is its own small library so that the renderers and their
# tests can use it without the rest of the lib module.
add_library(vestrim_picture STATIC ${CMAKE_CURRENT_LIST_DIR}/picture_probe.cpp)
target_link_libraries(vestrim_picture PUBLIC vestrim_base)

vestrim_test(picture_probe_test LIBS vestrim_picture SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_probe_test.cpp)
