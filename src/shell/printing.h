#pragma once
// Printing the page through WebKit's print operation: the system's print dialog, with the job and
// the file "Print to File" proposes named after the title the page gives (the note's).
#include <string>
#include <string_view>

#include "shell/plugins.h"

namespace tovrin::shell {

// The print job's name for a page titled `title`: no path separators or control characters, at
// most 80 characters, and "Tovrin note" when nothing is left.
std::string print_job_name(std::string_view title);

// The webview command "print" with an optional `title`: shows the print dialog without holding up
// the main loop and answers once the job has been handed over, true when it printed and false when
// the dialog was cancelled. In the test-only automation mode a queued dialog answer (a PDF path)
// prints to that file without showing the dialog.
void print_page(PluginCall& call);

}  // namespace tovrin::shell
