// The service double on 127.0.0.1: the service's endpoints (ServiceState)
// over HTTP or HTTPS, and the controls under /_double/ that tests use to
// make it misbehave: fail the next requests of a path with a status and a
// raw body, stall them, cut their answer short, expire the access tokens,
// and count requests and TLS handshakes; the live channel at /ws with its
// controls under /_double/live/.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "service_double/service_state.hpp"

namespace wenlo::service_double {

struct DoubleOptions {
  std::uint16_t port = 0;
  std::string tls_cert;  // PEM files; both empty: plain HTTP
  std::string tls_key;
  std::string state_file;  // kept there, written before each answer
  std::int64_t token_ttl_seconds = 900;
  // How often the live channel's connections are pinged.
  std::chrono::milliseconds live_ping_interval{20000};
};

class ServiceDouble {
 public:
  static std::expected<std::unique_ptr<ServiceDouble>, std::string> start(DoubleOptions options);
  ~ServiceDouble();

  // "https://127.0.0.1:<port>" (or http://).
  const std::string& base_url() const;
  ServiceState& state();
  std::uint64_t tls_handshakes() const;
  std::uint64_t requests(const std::string& path) const;
  // Ends every connection and the threads.
  void stop();

  struct Impl;

 private:
  explicit ServiceDouble(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace wenlo::service_double
