#pragma once
// A certificate authority made for one test run and a server certificate it signs for given host
// names, written as PEM files into a folder.
#include <filesystem>
#include <string>
#include <vector>

namespace tovrin::test {

struct TestPki {
  std::filesystem::path ca_file;
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
};

TestPki make_test_pki(const std::filesystem::path& folder, const std::vector<std::string>& hosts);

}  // namespace tovrin::test
