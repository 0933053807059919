/*
 * Keeps secrets in the desktop keyring through libsecret, filed under a service and an account. An
 * item may also carry the id of the machine it is bound to; searches leave that attribute out, so
 * they return the items of every machine and the methods sort them afterwards. Library errors
 * become KeyringUnavailable exceptions, which lets callers tell a keyring that failed from a
 * secret that is absent. The calls are synchronous and can block, for instance while the user is
 * asked to unlock.
 */
#include "platform/secret_keychain.hpp"

#include <libsecret/secret.h>

#include <fstream>
#include <memory>
#include <vector>

namespace wren::app {
namespace {

constexpr const char* kMachineAttribute = "machine";

// Static because libsecret is handed a pointer to it; the entry with a null name ends the
// attribute list.
const SecretSchema* keychainSchema() {
  static const SecretSchema schema = {
      "com.wrenfold.app.Secret",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {kMachineAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Attributes = std::unique_ptr<GHashTable, HashUnref>;
using Item = std::unique_ptr<SecretItem, ObjectUnref>;

// Throws when `error` is set.
void check(GError* error, const char* what) {
  if (!error) return;
  // Takes ownership, so the error is freed even though the next line throws.
  std::unique_ptr<GError, ErrorFree> owned(error);
  throw KeyringUnavailable(std::string(what) + ": " + owned->message);
}

Attributes attributesOf(const std::string& account) {
  // The table frees its keys and values with g_free, so whatever is inserted must be a g_strdup
  // copy.
  Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(kKeychainService));
  g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(account.c_str()));
  return table;
}

SecretService* service() {
  GError* error = nullptr;
  SecretService* found = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  check(error, "the keyring cannot be reached");
  return found;
}

// Every item under (service, account), unlocked; locked ones that could not be unlocked are an error.
std::vector<Item> itemsOf(SecretService* keyring, const std::string& account, bool withSecrets) {
  // Without SECRET_SEARCH_ALL only one match would come back, and items of other machines could
  // hide this one's.
  const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                    (withSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
  GError* error = nullptr;
  GList* found = secret_service_search_sync(keyring, keychainSchema(), attributesOf(account).get(), flags,
                                            nullptr, &error);
  std::vector<Item> items;
  // Each item's reference passes to `items` before the error check, so nothing leaks if that
  // throws; g_list_free then releases only the list's links.
  for (GList* at = found; at; at = at->next) items.emplace_back(SECRET_ITEM(at->data));
  g_list_free(found);
  check(error, "the keyring cannot be searched");
  for (const Item& item : items) {
    // Unlocking was already requested by the search, so an item still locked here was not opened,
    // for example because the prompt was dismissed.
    if (secret_item_get_locked(item.get())) throw KeyringUnavailable("the keyring is locked");
  }
  return items;
}

// Absent for an item without the machine attribute (an item for every device).
std::optional<std::string> machineOf(SecretItem* item) {
  Attributes attributes(secret_item_get_attributes(item));
  const auto* machine = static_cast<const char*>(g_hash_table_lookup(attributes.get(), kMachineAttribute));
  if (!machine) return std::nullopt;
  return std::string(machine);
}

}  // namespace

SecretKeychain::SecretKeychain(std::string machineId) : machineId_(std::move(machineId)) {}

// Tries both usual places and takes the first word, which drops the trailing newline. An empty
// result means no id was found, and a new device-only item is then refused.
std::string SecretKeychain::thisMachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream file(path);
    std::string id;
    if (file >> id && !id.empty()) return id;
  }
  return "";
}

std::optional<std::string> SecretKeychain::readItem(const std::string& account) {
  for (const Item& item : itemsOf(service(), account, true)) {
    const auto machine = machineOf(item.get());
    // With machineId_ "a1", an item marked "b2" is passed over, while one marked "a1" or not
    // marked at all is used.
    if (machine && *machine != machineId_) continue;  // another machine's device-only item
    std::unique_ptr<SecretValue, ValueUnref> secret(secret_item_get_secret(item.get()));
    if (!secret) throw KeyringUnavailable("the keyring did not hand out the secret");
    gsize length = 0;
    // The length is taken along because a secret may hold NUL bytes, where a C string would stop.
    const gchar* bytes = secret_value_get(secret.get(), &length);
    // A secret that is not valid UTF-8 reads as absent instead of raising an error.
    if (!g_utf8_validate_len(bytes, length, nullptr)) return std::nullopt;
    return std::string(bytes, length);
  }
  return std::nullopt;
}

// Updates this machine's existing item, or one for every device, in place, and stores a new one
// only if neither is found. Items bound to other machines are deleted on the way.
void SecretKeychain::writeItem(const std::string& value, const std::string& account, bool thisDeviceOnly) {
  SecretService* keyring = service();
  std::unique_ptr<SecretValue, ValueUnref> secret(secret_value_new(value.data(), value.size(), "text/plain"));
  SecretItem* own = nullptr;
  // Secrets are not loaded, as only the attributes are needed to choose an item.
  std::vector<Item> items = itemsOf(keyring, account, false);
  for (const Item& item : items) {
    const auto machine = machineOf(item.get());
    if (machine && *machine != machineId_) {
      // Copied from another machine and unusable here; it must not shadow the new value.
      GError* error = nullptr;
      secret_item_delete_sync(item.get(), nullptr, &error);
      check(error, "the keyring refused to remove a stale item");
    } else if (!own) {
      // A borrowed pointer, valid as long as `items` is.
      own = item.get();
    }
  }
  GError* error = nullptr;
  if (own) {
    secret_item_set_secret_sync(own, secret.get(), nullptr, &error);
    check(error, "the keyring refused the write");
    return;
  }
  Attributes attributes = attributesOf(account);
  if (thisDeviceOnly) {
    // An empty id would not tell this machine from another one that has none.
    if (machineId_.empty()) throw KeyringUnavailable("this machine has no id to bind a device-only secret to");
    g_hash_table_insert(attributes.get(), g_strdup(kMachineAttribute), g_strdup(machineId_.c_str()));
  }
  const std::string label = "Wrenfold: " + account;
  secret_service_store_sync(keyring, keychainSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                            secret.get(), nullptr, &error);
  check(error, "the keyring refused the write");
}

// Deletes the account's items whatever machine they belong to. The first refusal throws and leaves
// the remaining ones in place; an account with no items is not an error.
void SecretKeychain::removeItem(const std::string& account) {
  for (const Item& item : itemsOf(service(), account, false)) {
    GError* error = nullptr;
    secret_item_delete_sync(item.get(), nullptr, &error);
    check(error, "the keyring refused to remove an item");
  }
}

}  // namespace wren::app
