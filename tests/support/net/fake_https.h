#pragma once
// An HTTPS server on 127.0.0.1 for tests, with a certificate from a test CA for the host names
// that the client maps to it through its connect-to list.
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/net/test_pki.h"

namespace tovrin::test {

class FakeHttps {
 public:
  explicit FakeHttps(std::vector<std::string> hosts) : hosts_(std::move(hosts)) {
    char pattern[] = "/tmp/tovrin-fake-https-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
    pki_ = make_test_pki(folder_, hosts_);
    server_ = std::make_unique<httplib::SSLServer>(pki_.cert_file.c_str(), pki_.key_file.c_str());
    if (!server_->is_valid()) throw std::runtime_error("test HTTPS server did not start");
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test HTTPS server could not bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing to a loop that has not started yet, so wait for it (bounded).
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeHttps() {
    server_->stop();
    thread_.join();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  FakeHttps(const FakeHttps&) = delete;
  FakeHttps& operator=(const FakeHttps&) = delete;

  httplib::SSLServer& server() { return *server_; }
  int port() const { return port_; }
  const std::filesystem::path& ca_file() const { return pki_.ca_file; }
  // libcurl's connect-to entries that send every host of the certificate here.
  std::vector<std::string> connect_to() const {
    std::vector<std::string> out;
    for (const auto& host : hosts_) out.push_back(host + ":443:127.0.0.1:" + std::to_string(port_));
    return out;
  }

 private:
  std::vector<std::string> hosts_;
  std::filesystem::path folder_;
  TestPki pki_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tovrin::test
