// Secrets in the desktop's keyring through libsecret. A plain lookup of a
// locked item answers nothing, exactly as for a missing one, so every read
// searches without unlocking and looks at the lock itself: a locked item
// or a locked default collection is unreachable, never "no token".
#include <libsecret/secret.h>

#include <algorithm>

#include "core/log/log.hpp"
#include "online/secrets/credential_store.hpp"

namespace wenlo::online {

namespace {

// The static schema outlives the calls it is passed to, and the null entry ends its attribute
// list.
const SecretSchema* schema() {
  // Matched by its attributes alone, so `secret-tool lookup service … user …` finds the entries.
  static const SecretSchema s = {"com.dovetrim.wenlo.Credential",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &s;
}

// The free function is a template argument, so the pointers below are built from a raw pointer
// alone, with no deleter to pass or store.
template <class T, void (*Free)(T*)>
struct GFree {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
// These wrappers give each release function the exact parameter type GFree asks for;
// g_object_unref, for one, takes an untyped pointer.
void free_error(GError* e) { g_error_free(e); }
void free_table(GHashTable* t) { g_hash_table_unref(t); }
// Frees the list cells and drops the reference on each item, so an item taken from a ListPtr is
// valid only as long as that list.
void free_list(GList* l) { g_list_free_full(l, g_object_unref); }
void free_service(SecretService* s) { g_object_unref(s); }
void free_collection(SecretCollection* c) { g_object_unref(c); }
void free_value(SecretValue* v) { secret_value_unref(v); }
using ErrorPtr = std::unique_ptr<GError, GFree<GError, free_error>>;
using TablePtr = std::unique_ptr<GHashTable, GFree<GHashTable, free_table>>;
using ListPtr = std::unique_ptr<GList, GFree<GList, free_list>>;
using ServicePtr = std::unique_ptr<SecretService, GFree<SecretService, free_service>>;
using CollectionPtr = std::unique_ptr<SecretCollection, GFree<SecretCollection, free_collection>>;
using ValuePtr = std::unique_ptr<SecretValue, GFree<SecretValue, free_value>>;

// Copies the message into the detail, so the caller may free the GError afterwards. A null error
// leaves just `what`.
std::unexpected<Unreachable> unreachable(std::string_view what, GError* e) {
  std::string detail(what);
  if (e) detail += std::string(": ") + e->message;
  return std::unexpected(Unreachable{std::move(detail)});
}

// Builds the attributes for both searching and storing, so an entry is found by what it was stored
// with. Without a name the table matches all entries of the service.
TablePtr attributes(std::optional<std::string_view> name) {
  TablePtr t(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  // The table frees its keys and values with g_free, so each must be a GLib copy; g_strndup takes
  // a length because a string_view need not end in a null byte.
  g_hash_table_insert(t.get(), g_strdup("service"), g_strndup(kCredentialService.data(), kCredentialService.size()));
  if (name) g_hash_table_insert(t.get(), g_strdup("user"), g_strndup(name->data(), name->size()));
  return t;
}

// Reading, removing and listing go through search(), while set() stores through libsecret's
// password call after testing the default collection's lock. The calls are synchronous and pass no
// cancellable.
class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(ServicePtr service) : service_(std::move(service)) {}

  std::string_view kind() const override { return "secret-service"; }

  CredentialResult<std::optional<std::string>> get(std::string_view name) override {
    auto items = search(name, true);
    if (!items) return std::unexpected(items.error());
    // The first match decides and the loop returns in its first round; an empty list falls through
    // to "no entry".
    for (GList* l = items->get(); l; l = l->next) {
      auto* item = SECRET_ITEM(l->data);
      // Asked before the secret, because a locked item has none loaded and would otherwise get the
      // vaguer message below.
      if (secret_item_get_locked(item)) return std::unexpected(Unreachable{"the keyring is locked"});
      ValuePtr value(secret_item_get_secret(item));
      if (!value) return std::unexpected(Unreachable{"the keyring gave no secret"});
      gsize length = 0;
      const gchar* bytes = secret_value_get(value.get(), &length);
      // Copied by length, since the bytes belong to `value` and are released with it.
      return std::optional<std::string>(std::string(bytes, length));
    }
    return std::optional<std::string>();
  }

  CredentialResult<void> set(std::string_view name, std::string_view value) override {
    // Storing into a locked collection would wait on a prompt nobody answers.
    ErrorPtr error;
    GError* raw = nullptr;
    CollectionPtr collection(secret_collection_for_alias_sync(service_.get(), SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, &raw));
    // The C call writes to a plain pointer, so ownership is taken right after it. The error may be
    // null even without a collection, when no default one is set.
    error.reset(raw);
    if (!collection) return unreachable("no default keyring", error.get());
    if (secret_collection_get_locked(collection.get())) return std::unexpected(Unreachable{"the keyring is locked"});
    std::string label = std::string(kCredentialService) + " " + std::string(name);
    // The C call needs null-terminated text, which a string_view doesn't promise.
    std::string text(value);
    auto attrs = attributes(name);
    // GLib expects the error slot to be null on entry; the earlier error, if there was one,
    // already belongs to `error`.
    raw = nullptr;
    // An item with the same attributes in the collection is updated, so setting a name twice
    // leaves one entry holding the second value.
    gboolean ok = secret_password_storev_sync(schema(), attrs.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                              text.c_str(), nullptr, &raw);
    error.reset(raw);
    if (!ok) return unreachable("storing in the keyring", error.get());
    return {};
  }

  CredentialResult<void> remove(std::string_view name) override {
    auto items = search(name, false);
    if (!items) return std::unexpected(items.error());
    // Deletes each match, not just the first, so that a duplicate can't reappear in a later get().
    // It stops at the first failure, with earlier matches already gone; no match is success.
    for (GList* l = items->get(); l; l = l->next) {
      GError* raw = nullptr;
      if (!secret_item_delete_sync(SECRET_ITEM(l->data), nullptr, &raw)) {
        ErrorPtr error(raw);
        return unreachable("removing from the keyring", error.get());
      }
    }
    return {};
  }

  CredentialResult<std::vector<std::string>> names() override {
    auto items = search(std::nullopt, false);
    if (!items) return std::unexpected(items.error());
    std::vector<std::string> out;
    for (GList* l = items->get(); l; l = l->next) {
      // Names come from the attributes, so no secret is loaded. `user` points into this table and
      // must be copied before the table is released; an item without that attribute is skipped.
      TablePtr attrs(secret_item_get_attributes(SECRET_ITEM(l->data)));
      if (auto* user = static_cast<const char*>(g_hash_table_lookup(attrs.get(), "user"))) out.emplace_back(user);
    }
    std::ranges::sort(out);
    return out;
  }

 private:
  // `load` asks for the secrets along with the items; remove() and names() pass false since they
  // need none. The unlock flag is left out, so locked items come back still locked for get() to
  // notice.
  CredentialResult<ListPtr> search(std::optional<std::string_view> name, bool load) {
    GError* raw = nullptr;
    // SECRET_SEARCH_ALL is needed because libsecret otherwise returns just one match.
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (load ? SECRET_SEARCH_LOAD_SECRETS : 0));
    auto attrs = attributes(name);
    ListPtr items(secret_service_search_sync(service_.get(), schema(), attrs.get(), flags, nullptr, &raw));
    ErrorPtr error(raw);
    // The error decides, not the list: GLib represents an empty list as null, so a null result
    // without an error means nothing matched.
    if (error) return unreachable("searching the keyring", error.get());
    return items;
  }

  ServicePtr service_;
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() {
  // Without a session bus libsecret would try to start one; there is no provider then.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Null tells choose_credential_store() to use files; an empty variable counts as unset.
  if (!bus || !*bus) return nullptr;
  GError* raw = nullptr;
  // Opens the session for passing secrets now, so a provider that can't do so is found while the
  // file store can still be chosen.
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  ErrorPtr error(raw);
  // The cause is freed unreported, since a missing provider is an expected answer here.
  if (!service) return nullptr;
  return std::make_unique<SecretServiceStore>(std::move(service));
}

std::unique_ptr<CredentialStore> choose_credential_store() {
  // The lock isn't tested here: a locked keyring is still chosen and its get() and set() report
  // unreachable, rather than a second set of secrets starting in files.
  if (auto keyring = make_secret_service_store()) return keyring;
  log::warn(log::target::kSecrets, "no keyring on the session bus: keeping secrets in private files",
            {{"folder", default_credentials_folder().string()}});
  return make_file_store(default_credentials_folder());
}

}  // namespace wenlo::online
