// What the online benchmarks share: the in-process service double over TLS
// with a certificate made for the run (trusted through SSL_CERT_FILE, as a
// Release build has no further root of its own), and devices signed in to
// it, each with its database file, credentials, command host and engine.
#pragma once

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/store.hpp"
#include "online/client/sync_engine.hpp"
#include "online/secrets/credential_store.hpp"
#include "service_double/server.hpp"

namespace wenlo::bench {

class BenchService {
 public:
  explicit BenchService(const std::string& name) {
    dir_ = std::filesystem::temp_directory_path() / ("wenlo-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::string cert = (dir_ / "c.pem").string(), key = (dir_ / "k.pem").string();
    std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" + key +
                      "' -out '" + cert + "' -days 2 -subj /CN=bench -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::abort();
    ::setenv("SSL_CERT_FILE", cert.c_str(), 1);
    service_double::DoubleOptions d;
    d.tls_cert = cert;
    d.tls_key = key;
    service_ = std::move(service_double::ServiceDouble::start(d).value());
  }
  ~BenchService() {
    service_->stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  service_double::ServiceDouble& service() { return *service_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<service_double::ServiceDouble> service_;
};

// A device with every command, signed in to the double as one account.
class BenchDevice {
 public:
  BenchDevice(BenchService& service, const std::string& name, bool register_account) {
    const auto dir = service.dir();
    store_.emplace(open_store_file((dir / (name + ".db")).string()).value());
    credentials_ = online::make_file_store(dir / (name + "-credentials"));
    host_ = std::make_unique<commands::CommandHost>(
        commands::CommandRegistry::of(commands::all_commands()).value(), *store_);
    engine_ = std::make_unique<online::SyncEngine>(host_->runtime().io().get_executor(),
                                                   host_->runtime().blocking_pool().get_executor(), *credentials_);
    host_->set_online(engine_.get());
    json::Value args = json::Value::object();
    args["args"] = json::Value{{"server", service.service().base_url()},
                               {"email", "bench@example.test"},
                               {"password", "correct horse"},
                               {"register", register_account}};
    ok("sign_in", json::write(args));
  }
  ~BenchDevice() {
    host_->runtime().stop();
    engine_.reset();
    host_.reset();
  }

  // The command's answer; a refusal ends the benchmark.
  json::Value ok(const std::string& command, const std::string& args = "{}") {
    auto a = host_->call(command, args);
    if (!a || !a->ok()) std::abort();
    return json::parse(a->text).value();
  }
  // Runs a coroutine of the online client on this device's runtime and waits.
  template <class T>
  T run(boost::asio::awaitable<T> work) {
    return boost::asio::co_spawn(host_->runtime().io(), std::move(work), boost::asio::use_future).get();
  }

  const Store& store() const { return *store_; }
  online::SyncEngine& engine() { return *engine_; }
  commands::CommandHost& host() { return *host_; }
  std::string access_token() { return credentials_->get("access-token").value().value(); }

 private:
  std::optional<Store> store_;
  std::unique_ptr<online::CredentialStore> credentials_;
  std::unique_ptr<commands::CommandHost> host_;
  std::unique_ptr<online::SyncEngine> engine_;
};

}  // namespace wenlo::bench
