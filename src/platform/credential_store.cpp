#include "platform/credential_store.h"

#include <libsecret/secret.h>

#include "base/utf8.h"

namespace tovrin::platform {

namespace {

// Matched on "target" alone, whatever schema name or further attributes an item carries, so a
// secret stored by another tool under the same target is the same secret.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.pemro.notes.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &kSchema;
}

}  // namespace

std::optional<std::string> read_credential(std::string_view name) {
  const std::string target(name);
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "target", target.c_str(), nullptr);
  if (error) g_error_free(error);
  if (!value) return std::nullopt;
  gsize size = 0;
  const gchar* data = secret_value_get(value, &size);
  std::optional<std::string> text;
  if (size > 0 && base::is_valid_utf8(std::string_view(data, size))) text.emplace(data, size);
  secret_value_unref(value);
  return text;
}

std::expected<void, std::string> write_credential(std::string_view name, std::span<const char> secret) {
  const std::string target(name);
  const std::string label = "Tovrin: " + target;
  // libsecret copies the bytes into its secure memory, which it wipes when the value is freed.
  SecretValue* value =
      secret_value_new(secret.empty() ? "" : secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  GError* error = nullptr;
  const gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                                            nullptr, &error, "target", target.c_str(), nullptr);
  secret_value_unref(value);
  if (error) g_error_free(error);
  if (!stored) return std::unexpected(std::string("Could not save this securely."));
  return {};
}

void delete_credential(std::string_view name) {
  const std::string target(name);
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "target", target.c_str(), nullptr);
  if (error) g_error_free(error);
}

}  // namespace tovrin::platform
