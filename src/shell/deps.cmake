# The test-only automation mode (WebDriver): compiled in when TOVRIN_AUTOMATION is on and used only
# when the program is started with --automation. Release builds turn the option off.
if(TOVRIN_AUTOMATION)
  target_compile_definitions(tovrin_gui PUBLIC TOVRIN_AUTOMATION=1)
endif()
