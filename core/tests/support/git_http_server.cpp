/*
 * Runs a private lighttpd in front of git-http-backend for as long as the object lives. The
 * constructor writes certificates once, then repeats the cycle of choosing ports, writing the
 * configuration and starting the child until it listens on its four ports. Everything on disk sits
 * in one temporary folder, and the configuration, the URL builders and the log readers share its
 * paths and the chosen ports. Repositories can be added while the server runs, because the backend
 * looks them up by path on each request.
 */
#include "git_http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace wren::testing {
namespace fs = std::filesystem;
namespace {

// The command's output is discarded, so the exception names just the command; rerun it by hand to
// see why it failed. Any status other than 0 counts as failure, including a program the shell
// cannot find.
void run(const std::string& command) {
  std::string quiet = command + " >/dev/null 2>&1";
  if (std::system(quiet.c_str()) != 0) throw std::runtime_error("git test server: command failed: " + command);
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("git test server: cannot write " + path.string());
}

// A file that does not exist yet reads as an empty string, so asking for a log before lighttpd has
// created it is no error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Makes a real TCP connection and drops it at once, so true means that some process is listening
// on the port, not necessarily this server.
bool accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

std::string git_exec_path() {
  FILE* pipe = ::popen("git --exec-path", "r");
  if (!pipe) throw std::runtime_error("git test server: git --exec-path failed");
  char buffer[4096];
  std::string out;
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  if (out.empty()) throw std::runtime_error("git test server: git has no exec path");
  return out;
}

}  // namespace

// Binding with port 0 makes the kernel choose a free port, which getsockname then reads back. The
// socket is closed before returning, so nothing reserves the number and a caller must be ready for
// a later bind to fail.
int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("git test server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("git test server: no free port");
  }
  int port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

GitHttpServer::GitHttpServer(std::string token) : token_(std::move(token)) {
  fs::create_directories(dir_.path() / "repos");
  fs::create_directories(dir_.path() / "www");
  write_certificates();
  // A port found free can be taken by another test's server before lighttpd binds it, and
  // lighttpd then exits: it starts again on other ports.
  constexpr int ATTEMPTS = 5;
  // Certificates name hosts, not ports, so they survive a retry, while the configuration holds
  // port numbers and is written again each time. A failed fifth attempt throws with the error
  // log's text.
  for (int attempt = 1;; ++attempt) {
    pick_ports();
    write_config();
    if (start()) return;
    if (attempt == ATTEMPTS) {
      throw std::runtime_error("git test server: lighttpd exited: " + read_text(dir_.path() / "error.log"));
    }
  }
}

// Each probe releases its port before the next one runs, so the kernel may hand out the same
// number twice. The loops draw again until the four listeners differ, since two sockets on one
// address and port would stop lighttpd from starting.
void GitHttpServer::pick_ports() {
  https_port_ = free_loopback_port();
  do http_port_ = free_loopback_port(); while (http_port_ == https_port_);
  do redirect_target_port_ = free_loopback_port();
  while (redirect_target_port_ == https_port_ || redirect_target_port_ == http_port_);
  do untrusted_port_ = free_loopback_port();
  while (untrusted_port_ == https_port_ || untrusted_port_ == http_port_ || untrusted_port_ == redirect_target_port_);
  closed_port_ = free_loopback_port();
}

GitHttpServer::~GitHttpServer() {
  // pid_ is -1 once wait_until_ready has reaped the child, and kill with -1 would signal every
  // process the user may signal. waitpid leaves no zombie and holds back the folder's removal
  // until lighttpd has gone.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

void GitHttpServer::write_certificates() {
  const fs::path& d = dir_.path();
  auto p = [&](const char* name) { return (d / name).string(); };
  run(fmt::format("openssl ecparam -name prime256v1 -genkey -noout -out {}", p("ca.key")));
  run(fmt::format("openssl req -x509 -new -key {} -subj /CN=WrenTestCA -days 2 -out {} "
                  "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign",
                  p("ca.key"), p("ca.pem")));
  struct Leaf {
    const char* name;
    const char* subject;
    const char* extensions;
  };
  // Each leaf gets a key, an extension file, a signing request and a certificate under one base
  // name: localhost.key, localhost.ext, localhost.csr, localhost.crt. write_config finds the pair
  // by that name. The CA files made above must exist before this loop signs with them.
  for (const Leaf& leaf : {Leaf{"localhost", "/CN=localhost", "subjectAltName=DNS:localhost\n"},
                           Leaf{"loopback", "/CN=127.0.0.1", "basicConstraints=CA:FALSE\n"}}) {
    std::string key = p(leaf.name) + ".key";
    write_text(d / (std::string(leaf.name) + ".ext"), leaf.extensions);
    run(fmt::format("openssl ecparam -name prime256v1 -genkey -noout -out {}", key));
    run(fmt::format("openssl req -new -key {} -subj {} -out {}.csr", key, leaf.subject, p(leaf.name)));
    run(fmt::format("openssl x509 -req -in {0}.csr -CA {1} -CAkey {2} -CAcreateserial -days 2 -out {0}.crt "
                    "-extfile {0}.ext",
                    p(leaf.name), p("ca.pem"), p("ca.key")));
  }
  // This certificate signs itself and has the same host name as the good one, so a client that
  // rejects it does so over trust and not over a name mismatch.
  run(fmt::format("openssl ecparam -name prime256v1 -genkey -noout -out {}", p("untrusted.key")));
  run(fmt::format("openssl req -x509 -new -key {} -subj /CN=localhost -days 2 -out {} "
                  "-addext subjectAltName=DNS:localhost",
                  p("untrusted.key"), p("untrusted.crt")));
}

void GitHttpServer::write_config() {
  const fs::path& d = dir_.path();
  write_text(d / "users", "x-access-token:" + token_ + "\n");
  std::string backend = git_exec_path() + "/git-http-backend";
  // Doubled braces come out as single ones after formatting. For the name "localhost" the block
  // points at localhost.crt and localhost.key in the temporary folder.
  auto tls = [&](int port, const char* cert) {
    return fmt::format(
        "$SERVER[\"socket\"] == \"127.0.0.1:{0}\" {{\n"
        "  ssl.engine = \"enable\"\n  ssl.pemfile = \"{1}/{2}.crt\"\n  ssl.privkey = \"{1}/{2}.key\"\n}}\n",
        port, d.string(), cert);
  };
  // The alias replaces the prefix with the backend program's path, so /git/notes.git/info/refs
  // runs git-http-backend with /notes.git/info/refs as path info, resolved under GIT_PROJECT_ROOT.
  // The empty cgi.assign pair executes the file directly, without an interpreter. A request for
  // /moved/notes.git goes to /git/notes.git on the redirect port; /moved/ itself lies outside
  // auth.require, so the redirect is answered without credentials.
  std::string config = fmt::format(
      "server.modules = (\"mod_access\", \"mod_alias\", \"mod_setenv\", \"mod_redirect\", \"mod_auth\",\n"
      "                  \"mod_authn_file\", \"mod_cgi\", \"mod_openssl\", \"mod_accesslog\")\n"
      "server.document-root = \"{0}/www\"\n"
      "server.bind = \"127.0.0.1\"\n"
      "server.port = {1}\n"
      "server.errorlog = \"{0}/error.log\"\n"
      "accesslog.filename = \"{0}/access.log\"\n"
      "accesslog.format = \"%p %u %r %>s\"\n"
      "alias.url = (\"/git/\" => \"{2}/\")\n"
      "url.redirect = (\"^/moved/(.*)$\" => \"https://127.0.0.1:{3}/git/$1\")\n"
      "$HTTP[\"url\"] =~ \"^/git/\" {{\n"
      "  cgi.assign = (\"\" => \"\")\n"
      "  setenv.add-environment = (\"GIT_PROJECT_ROOT\" => \"{0}/repos\", \"GIT_HTTP_EXPORT_ALL\" => \"1\",\n"
      "                            \"PATH\" => \"/usr/local/bin:/usr/bin:/bin\", \"HOME\" => \"{0}\")\n"
      "}}\n"
      "auth.backend = \"plain\"\n"
      "auth.backend.plain.userfile = \"{0}/users\"\n"
      "auth.require = (\"/git/\" => (\"method\" => \"basic\", \"realm\" => \"git\", \"require\" => \"valid-user\"))\n",
      d.string(), http_port_, backend, redirect_target_port_);
  config += tls(https_port_, "localhost");
  config += tls(redirect_target_port_, "loopback");
  config += tls(untrusted_port_, "untrusted");
  write_text(d / "lighttpd.conf", config);
  // The CGI environment sets HOME to this folder, so the backend's git reads this file. The
  // wildcard stops git from refusing a repository because of who owns it.
  write_text(d / ".gitconfig", "[safe]\n\tdirectory = *\n");
}

bool GitHttpServer::start() {
  std::string config = (dir_.path() / "lighttpd.conf").string();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("git test server: fork failed");
  // In the child, -D keeps lighttpd in the foreground, so pid_ stays the server's own process and
  // can be signalled and waited for. If exec fails, _exit ends the child without running the test
  // process's exit handlers, and the parent sees it as a server that exited.
  if (pid_ == 0) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::execlp("lighttpd", "lighttpd", "-D", "-f", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return wait_until_ready();
}

// Polls every 20 ms for up to 20 seconds. An early exit returns false, which the constructor
// answers with new ports; a child that stays alive without listening throws instead.
bool GitHttpServer::wait_until_ready() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Checked before the ports, because a process that took one of them would accept the
    // connection and make a dead server look ready.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    if (accepts(https_port_) && accepts(http_port_) && accepts(redirect_target_port_) && accepts(untrusted_port_)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("git test server: lighttpd did not listen in time");
}

std::string GitHttpServer::ca_bundle() const { return (dir_.path() / "ca.pem").string(); }

fs::path GitHttpServer::repo_path(const std::string& name) const { return dir_.path() / "repos" / (name + ".git"); }

fs::path GitHttpServer::create_repo(const std::string& name, bool declining_hook) {
  fs::path repo = repo_path(name);
  run(fmt::format("git init -q --bare '{}'", repo.string()));
  run(fmt::format("git -C '{}' config http.receivepack true", repo.string()));
  if (declining_hook) {
    // The hook's message goes to standard error, which git relays to the pushing client, and exit
    // 1 refuses the whole push. Git ignores a hook without the executable bit, hence the chmod.
    fs::path hook = repo / "hooks" / "pre-receive";
    write_text(hook, "#!/bin/sh\necho 'pushes are closed' >&2\nexit 1\n");
    ::chmod(hook.c_str(), 0755);
  }
  return repo;
}

std::string GitHttpServer::https_url(const std::string& name) const {
  return fmt::format("https://localhost:{}/git/{}.git", https_port_, name);
}
std::string GitHttpServer::http_url(const std::string& name) const {
  return fmt::format("http://127.0.0.1:{}/git/{}.git", http_port_, name);
}
std::string GitHttpServer::redirecting_url(const std::string& name) const {
  return fmt::format("https://localhost:{}/moved/{}.git", https_port_, name);
}
std::string GitHttpServer::untrusted_url(const std::string& name) const {
  return fmt::format("https://localhost:{}/git/{}.git", untrusted_port_, name);
}
std::string GitHttpServer::closed_port_url(const std::string& name) const {
  return fmt::format("https://localhost:{}/git/{}.git", closed_port_, name);
}

std::vector<std::string> GitHttpServer::access_log() const {
  std::vector<std::string> lines;
  std::istringstream in(read_text(dir_.path() / "access.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string GitHttpServer::all_logs() const {
  return read_text(dir_.path() / "access.log") + read_text(dir_.path() / "error.log");
}

}  // namespace wren::testing
