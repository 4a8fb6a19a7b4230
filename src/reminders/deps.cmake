# libnotify for desktop notifications (src/platform/desktop_notifications.cpp) and ICU for the
# White_Space property used when trimming reminder and notification texts.
pkg_check_modules(REMINDER_DEPS REQUIRED IMPORTED_TARGET libnotify icu-uc)
target_link_libraries(tovrin_core PUBLIC PkgConfig::REMINDER_DEPS)
