// A real git server for sync tests: lighttpd in the foreground serving git-http-backend over
// bare repositories in a temporary folder, with basic auth for "x-access-token:<token>".
// Listeners, all on free loopback ports:
//   - https (certificate for DNS:localhost, signed by the test CA): the sync remote;
//     "/moved/…" there redirects to the third listener;
//   - plain http on 127.0.0.1;
//   - https on 127.0.0.1 with a second CA-signed certificate (CN 127.0.0.1, no subjectAltName);
//   - https with a self-signed certificate for localhost that the CA bundle does not hold.
// A server that cannot start throws: a test never passes without its server.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.hpp"

namespace wren::testing {

class GitHttpServer {
 public:
  explicit GitHttpServer(std::string token = "s3cret-token-for-tests");
  ~GitHttpServer();
  GitHttpServer(const GitHttpServer&) = delete;
  GitHttpServer& operator=(const GitHttpServer&) = delete;

  const std::string& token() const { return token_; }
  // The file holding the test CA, for the git library's certificate locations.
  std::string ca_bundle() const;

  // A new bare repository "<name>.git" that accepts pushes; with `declining_hook` its
  // pre-receive hook refuses every push.
  std::filesystem::path create_repo(const std::string& name, bool declining_hook = false);
  std::filesystem::path repo_path(const std::string& name) const;

  std::string https_url(const std::string& name) const;
  std::string http_url(const std::string& name) const;
  std::string redirecting_url(const std::string& name) const;
  std::string untrusted_url(const std::string& name) const;
  // An https URL on a loopback port nobody listens on.
  std::string closed_port_url(const std::string& name) const;

  int redirect_target_port() const { return redirect_target_port_; }
  // Access-log lines "<server port> <user or -> <request line> <status>".
  std::vector<std::string> access_log() const;
  // Every line the server logged (access and error logs), to search for secrets.
  std::string all_logs() const;

 private:
  void write_certificates();
  void pick_ports();
  void write_config();
  // Whether lighttpd listens on every port; false when it exited first.
  bool start();
  bool wait_until_ready();

  std::string token_;
  TempDir dir_;
  int https_port_ = 0;
  int http_port_ = 0;
  int redirect_target_port_ = 0;
  int untrusted_port_ = 0;
  int closed_port_ = 0;
  pid_t pid_ = -1;
};

// A port on 127.0.0.1 that was free a moment ago.
int free_loopback_port();

}  // namespace wren::testing
