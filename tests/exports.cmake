# The shipped library's export list (and, for the DLL, its imports,
# architecture and shared section).
if(WIN32)
  find_program(ZLT_OBJDUMP NAMES ${ZLT_MINGW_TRIPLE}-objdump REQUIRED)
  add_test(NAME exports COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check-exports.sh $<TARGET_FILE:ZLTlang> ${ZLT_OBJDUMP}
      ${ZLT_EXPORTS_LIST} ${ZLT_WINDOWS_ARCH})
else()
  find_program(ZLT_NM NAMES nm REQUIRED)
  add_test(NAME exports COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check-exports.sh $<TARGET_FILE:ZLTlang> ${ZLT_NM} ${ZLT_EXPORTS_LIST})
endif()
