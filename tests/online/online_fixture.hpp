// The online client against the service double: a database file, a file
// credential store in a private folder, the command host with the account
// commands, the engine on the host's runtime, and the double over TLS with
// a certificate made for this test.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "commands/scripted_shell.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/settings.hpp"
#include "core/store/store.hpp"
#include "core/store/temp_dir.hpp"
#include "online/client/sync_engine.hpp"
#include "online/secrets/credential_store.hpp"
#include "service_double/server.hpp"

namespace wenlo::online::test {

// A self-signed certificate for `san` (an IP: or DNS: name); false when
// openssl is missing.
inline bool make_certificate(const std::string& cert, const std::string& key, const std::string& san) {
  std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" + key +
                    "' -out '" + cert + "' -days 2 -subj /CN=wenlo-test -addext subjectAltName=" + san +
                    " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A self-signed certificate for 127.0.0.1 that expired yesterday; false
// when OpenSSL cannot make one.
inline bool make_expired_certificate(const std::string& cert, const std::string& key) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> x(X509_new(), X509_free);
  if (!pkey || !x) return false;
  X509_set_version(x.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 7);
  X509_gmtime_adj(X509_getm_notBefore(x.get()), -2 * 86400);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), -86400);
  X509_NAME* name = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("wenlo-test"), -1, -1, 0);
  X509_set_issuer_name(x.get(), name);
  X509_set_pubkey(x.get(), pkey.get());
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x.get(), x.get(), nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> san(
      X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1"), X509_EXTENSION_free);
  if (!san || !X509_add_ext(x.get(), san.get(), -1) || !X509_sign(x.get(), pkey.get(), EVP_sha256())) return false;
  std::unique_ptr<FILE, decltype(&std::fclose)> c(std::fopen(cert.c_str(), "w"), std::fclose);
  std::unique_ptr<FILE, decltype(&std::fclose)> k(std::fopen(key.c_str(), "w"), std::fclose);
  return c && k && PEM_write_X509(c.get(), x.get()) &&
         PEM_write_PrivateKey(k.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
}

// The double's certificate for 127.0.0.1 and its key, made in `dir`; else
// why the test is skipped.
struct DoubleCertificate {
  std::string cert, key;
};
inline std::expected<DoubleCertificate, std::string> double_certificate(const wenlo::test::TempDir& dir) {
#ifndef WENLO_TEST_BUILD
  return std::unexpected(std::string("the double's certificate is trusted only in test builds"));
#else
  DoubleCertificate made{dir.file("double.pem"), dir.file("double.key")};
  if (!make_certificate(made.cert, made.key, "IP:127.0.0.1"))
    return std::unexpected(std::string("openssl cannot make a certificate here"));
  return made;
#endif
}

// One request from outside the program (the tests' own browser and controls).
inline HttpResult fetch(HttpOptions options, Method method, std::string url, std::optional<std::string> body = {},
                        std::string bearer = {}) {
  // The test's own side waits long: on a loaded machine a TLS handshake
  // alone can pass the devices' deadline, and that is not what is tested.
  options.deadline = std::max<std::chrono::steady_clock::duration>(options.deadline, std::chrono::seconds(60));
  boost::asio::io_context io;
  HttpClient client(std::move(options));
  HttpResult result = std::unexpected(std::string("not run"));
  // The closure outlives the run, so its references stay good.
  auto go = [&]() -> boost::asio::awaitable<void> {
    const HttpRequest request{method, std::move(url), std::move(bearer), std::move(body)};
    result = co_await client.send(request);
  };
  boost::asio::co_spawn(io, go(), boost::asio::detached);
  io.run();
  return result;
}

class OnlineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto certificate = double_certificate(dir_);
    if (!certificate) GTEST_SKIP() << certificate.error();
    cert_ = certificate->cert;
    key_ = certificate->key;
    service_double::DoubleOptions d;
    d.tls_cert = cert_;
    d.tls_key = key_;
    auto started = service_double::ServiceDouble::start(d);
    ASSERT_TRUE(started) << started.error();
    double_ = std::move(*started);
    http_.extra_ca_file = cert_;
    // Long enough for a loaded machine; tests of the limit set their own.
    http_.deadline = std::chrono::seconds(30);
    start_host();
  }

  void start_host(std::optional<std::chrono::milliseconds> deadline = std::nullopt) {
    stop_host();
    auto store = open_store_file(dir_.file("wenlo.db"));
    ASSERT_TRUE(store) << store.error().display();
    store_.emplace(*store);
    credentials_ = make_file_store(dir_.file("credentials"));
    auto registry = commands::CommandRegistry::of(commands::account_commands());
    ASSERT_TRUE(registry);
    host_ = std::make_unique<commands::CommandHost>(std::move(*registry), std::move(*store));
    EngineOptions options;
    options.http = http_;
    if (deadline) options.http.deadline = *deadline;
    options.browser_wait = std::chrono::seconds(10);
    engine_ = std::make_unique<SyncEngine>(host_->runtime().io().get_executor(),
                                           host_->runtime().blocking_pool().get_executor(), *credentials_, options);
    host_->set_online(engine_.get());
    host_->set_shell(nullptr, opener_.get());
  }

  void stop_host() {
    if (host_) host_->runtime().stop();
    engine_.reset();
    host_.reset();
  }

  void TearDown() override {
    stop_host();
    if (double_) double_->stop();
  }

  commands::Answer call(const std::string& command, const std::string& args = "{}") {
    auto a = host_->call(command, args);
    EXPECT_TRUE(a) << command;
    return a.value_or(commands::Answer::shell_text("not registered"));
  }

  std::string error_json(std::string_view code, std::string_view message) {
    json::Value v = json::Value::object();
    v["code"] = code;
    v["message"] = message;
    return json::write(v);
  }

  // A control of the double, e.g. ("fail", {"path":…,"status":…}).
  void control(const std::string& name, const json::Value& body = json::Value::object()) {
    auto r = fetch(http_, Method::Post, double_->base_url() + "/_double/" + name, json::write(body));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->status, 200u) << r->body;
  }

  std::string sign_in_args(const std::string& email, const std::string& password, bool register_account,
                           const std::string& server = {}) {
    json::Value v = json::Value::object();
    v["args"] = json::Value{{"server", server.empty() ? double_->base_url() : server},
                            {"email", email},
                            {"password", password},
                            {"register", register_account}};
    return json::write(v);
  }

  // Registers (or signs in) through the command; the account's JSON.
  json::Value signed_in(const std::string& email = "ada@example.test", bool register_account = true) {
    auto a = call("sign_in", sign_in_args(email, "correct horse", register_account));
    EXPECT_TRUE(a.ok()) << a.text;
    return json::parse(a.ok() ? a.text : "null").value();
  }

  std::optional<std::string> setting(std::string_view key) { return read_setting(*store_, key).value(); }

  wenlo::test::TempDir dir_;
  std::string cert_, key_;
  HttpOptions http_;
  std::unique_ptr<service_double::ServiceDouble> double_;
  std::optional<Store> store_;
  std::unique_ptr<CredentialStore> credentials_;
  std::unique_ptr<commands::RecordingOpener> opener_ = std::make_unique<commands::RecordingOpener>();
  std::unique_ptr<SyncEngine> engine_;
  std::unique_ptr<commands::CommandHost> host_;
};

}  // namespace wenlo::online::test
