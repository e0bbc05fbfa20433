// The process's store, chosen at its first use rather than at start: a
// program that never signs in never asks the session bus for a keyring.
#include <mutex>

#include "online/secrets/credential_store.hpp"

namespace wenlo::online {

namespace {

class ChosenOnFirstUse final : public CredentialStore {
 public:
  std::string_view kind() const override { return chosen().kind(); }
  CredentialResult<std::optional<std::string>> get(std::string_view name) override { return chosen().get(name); }
  CredentialResult<void> set(std::string_view name, std::string_view value) override {
    return chosen().set(name, value);
  }
  CredentialResult<void> remove(std::string_view name) override { return chosen().remove(name); }
  CredentialResult<std::vector<std::string>> names() override { return chosen().names(); }
  std::filesystem::path lock_file() const override { return chosen().lock_file(); }

 private:
  CredentialStore& chosen() const {
    std::call_once(once_, [this] { store_ = choose_credential_store(); });
    return *store_;
  }
  mutable std::once_flag once_;
  mutable std::unique_ptr<CredentialStore> store_;
};

}  // namespace

std::unique_ptr<CredentialStore> credential_store_chosen_on_first_use() {
  return std::make_unique<ChosenOnFirstUse>();
}

}  // namespace wenlo::online
