# The plug-in: every subsystem gathered into zorbi_system (for the test
# programs) and into ZorbiTavik.so, which exports only its declared table.
set(_zt_objs "")
set(_zt_libs "")
foreach(s ${ZT_SUBSYSTEMS})
  list(APPEND _zt_objs $<TARGET_OBJECTS:zorbi_${s}>)
  list(APPEND _zt_libs $<TARGET_PROPERTY:zorbi_${s},INTERFACE_LINK_LIBRARIES>)
endforeach()
add_library(zorbi_system STATIC ${_zt_objs})
target_include_directories(zorbi_system PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zorbi_system PUBLIC ${_zt_libs})

add_library(ZorbiTavik SHARED ${_zt_objs})
set_target_properties(ZorbiTavik PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME ZorbiTavik)
target_link_libraries(ZorbiTavik PRIVATE ${_zt_libs})
zt_exports(ZorbiTavik ${CMAKE_SOURCE_DIR}/editor/ZorbiTavik.exports)
