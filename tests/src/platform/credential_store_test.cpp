// The secret store against gnome-keyring's Secret Service on a private session bus.
#include "platform/credential_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/net/private_bus.h"
#include "support/net/secret_bus.h"

namespace tovrin::platform {
namespace {

constexpr const char* kName = "Tovrin-test/credential";

// Stores bytes under the target with secret-tool, as another program would, with one more attribute.
bool store_with_secret_tool(const std::string& bytes) {
  FILE* tool = popen("secret-tool store --label=other target Tovrin-test/credential origin other-tool", "w");
  if (!tool) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), tool);
  return pclose(tool) == 0;
}

TEST(CredentialStore, WritesReadsReplacesAndDeletes) {
  TOVRIN_REQUIRE_SECRET_BUS();
  delete_credential(kName);
  EXPECT_FALSE(read_credential(kName));
  ASSERT_TRUE(write_credential(kName, std::string("first")));
  EXPECT_EQ(read_credential(kName), "first");
  ASSERT_TRUE(write_credential(kName, std::string("second ✓")));
  EXPECT_EQ(read_credential(kName), "second ✓");
  delete_credential(kName);
  EXPECT_FALSE(read_credential(kName));
  delete_credential(kName);  // nothing left to delete: still quiet
  EXPECT_FALSE(read_credential(kName));
  // An empty secret is stored, and reads as none.
  ASSERT_TRUE(write_credential(kName, std::string()));
  EXPECT_FALSE(read_credential(kName));
  delete_credential(kName);
}

TEST(CredentialStore, ReadsWhatAnotherToolStoredUnderTheTarget) {
  TOVRIN_REQUIRE_SECRET_BUS();
  delete_credential(kName);
  ASSERT_TRUE(store_with_secret_tool("from elsewhere"));
  EXPECT_EQ(read_credential(kName), "from elsewhere");
  delete_credential(kName);
  // Bytes that are not UTF-8 read as none.
  ASSERT_TRUE(store_with_secret_tool(std::string("\xff\xfe\x80", 3)));
  EXPECT_FALSE(read_credential(kName));
  delete_credential(kName);
  EXPECT_FALSE(read_credential(kName));
}

}  // namespace
}  // namespace tovrin::platform
