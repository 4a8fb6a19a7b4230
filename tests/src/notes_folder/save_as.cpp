// tovrin-test-save-as: the file plugin's "save as" write, outside the window, for the crash test.
// Reads "COMMAND JSON" lines as tovrin-invoke's script mode does and answers each with one line:
//   data_folder {}                               {"ok":null} (the crash test's start-up question)
//   write_text_file {"path":P,"text":T}          P stands for the file named in the save dialog;
//                                                {"ok":null} or {"error":TEXT}
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "notes_folder/file_scope.h"

int main() {
  tovrin::notes_folder::FileScope scope;
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    nlohmann::json answer = {{"ok", nullptr}};
    if (command == "write_text_file") {
      const auto args = nlohmann::json::parse(line.substr(space + 1));
      const std::string path = args.at("path").get<std::string>();
      scope.add(path);
      auto written = tovrin::notes_folder::write_picked_file(*scope.admitted(path), args.at("text").get<std::string>());
      if (!written) answer = {{"error", written.error()}};
    } else if (command != "data_folder") {
      answer = {{"error", "unknown command " + command}};
    }
    std::cout << answer.dump() << '\n' << std::flush;
  }
  return 0;
}
