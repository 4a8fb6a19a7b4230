#pragma once
// The icon compiled into the program, written beside the notification identity.
#include <span>

namespace tovrin::reminders {

std::span<const unsigned char> notification_icon_png();

}  // namespace tovrin::reminders
