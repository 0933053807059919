// The sync remote's settings in the root folder's repository, the URL rule, and the credential
// answer given on every connection.
#include <fmt/format.h>

#include <cstring>

#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/socket_stream.hpp"
#include "path_util.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

// Keeps the sync remote's URL and username in the configuration of the root folder's shadow
// repository, and decides which URLs are accepted and which server gets the token.
// sync_url_refusal judges a URL before set_sync_remote writes it, and check_sync_url turns a
// refusal into an error. For a connection, credentials_for ties the token to the origin of the
// configured URL, and token_credentials compares that origin with the URL libgit2 presents when it
// asks. Setting and clearing run under the shadow directory's repository lock.
constexpr std::string_view HTTPS = "https://";
constexpr std::string_view HTTP = "http://";

bool is_dotted_quad_127(std::string_view host) {
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  size_t start = 0;
  // The bound is inclusive so that a trailing dot is noticed: "127.0.0.1." leaves start equal to
  // the size, the next part is empty and the host is refused. Without that dot, start ends one
  // past the size and the loop stops.
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    if (dot == std::string_view::npos) dot = host.size();
    std::string_view part = host.substr(start, dot - start);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
    // The check above leaves one to three digits, so stoi can neither throw nor overflow here.
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    start = dot + 1;
  }
  return parts == 4;
}

// The authority's host without its port.
std::string_view host_of(std::string_view authority) {
  // An IPv6 literal has colons of its own, so the cut is made at the bracket: "[::1]:8080" gives
  // "[::1]". An unclosed bracket returns the whole authority, which then matches no loopback name.
  if (authority.starts_with("[")) {
    size_t close = authority.find(']');
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

// Compares the whole host, so "LOCALHOST" passes but "localhost.example.com" does not. No name is
// resolved. The host must come without its port, as host_of returns it.
bool is_loopback_host(std::string_view host) {
  std::string lower = path_util::ascii_lower(host);
  return lower == "localhost" || lower == "[::1]" || is_dotted_quad_127(lower);
}

std::string_view authority_after(std::string_view url, std::string_view scheme) {
  std::string_view rest = url.substr(scheme.size());
  return rest.substr(0, rest.find('/'));
}

// The reason is placed in the middle of a sentence, which is why sync_url_refusal returns
// fragments without a capital or a full stop.
std::string refusal_sentence(std::string_view reason) {
  return fmt::format("Invalid sync remote: {}. Use an https:// URL, e.g. {}", reason, EXAMPLE_SYNC_REMOTE);
}

// The step text goes to check, so a failure tells which operation was under way. The returned
// Config owns the handle.
Config open_config(git_repository* repo, std::string_view step) {
  git_config* raw = nullptr;
  check(git_repository_config(&raw, repo), step);
  return Config(raw);
}

// Canonical root and its shadow directory, as every settings operation starts.
struct ShadowPaths {
  fs::path root;
  // Derived from the canonical root, so two spellings of one workspace path lead to the same
  // directory and the same lock.
  fs::path shadow;
};

ShadowPaths root_and_shadow(const GitService& service, const std::string& workspace_root) {
  fs::path root = canonicalize(workspace_root, "canonicalize");
  fs::path shadow = service.shadow_dir_for(root);
  return {root, shadow};
}

std::string folder_text(const fs::path& folder) { return path_util::lossy_utf8(folder.native()); }

// The configured remote's URL, read from the configuration itself (a remote lookup would also
// parse its refspecs, which sync never uses).
std::optional<std::string> origin_url(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo) != 0) return std::nullopt;
  Config config(raw);
  git_buf value = GIT_BUF_INIT;
  std::optional<std::string> url;
  std::string key = "remote." + std::string(REMOTE_NAME) + ".url";
  // The text is copied out before the buffer is disposed. A missing key leaves the result empty,
  // which callers read as no remote being configured.
  if (git_config_get_string_buf(&value, config.get(), key.c_str()) == 0) url.emplace(value.ptr, value.size);
  git_buf_dispose(&value);
  return url;
}

}  // namespace

std::optional<std::string> sync_url_refusal(std::string_view url) {
  if (url.starts_with(HTTPS)) {
    std::string_view authority = authority_after(url, HTTPS);
    if (authority.empty()) return "no host";
    if (authority.find('@') != std::string_view::npos) {
      return "it contains credentials, which git would store in plaintext in the repo config";
    }
    return std::nullopt;
  }
  if (url.starts_with(HTTP)) {
    std::string_view authority = authority_after(url, HTTP);
    if (authority.find('@') != std::string_view::npos) {
      return "it contains credentials, which git would store in plaintext in the repo config";
    }
    // Loopback never leaves the machine, so a token over plain http stays on it.
    if (!authority.empty() && is_loopback_host(host_of(authority))) return std::nullopt;
    return "http:// sends your token in clear text";
  }
  size_t scheme_end = url.find("://");
  if (scheme_end != std::string_view::npos) {
    return fmt::format("`{}` is not supported \u2014 HTTPS with a token is the only transport", url.substr(0, scheme_end));
  }
  return "that is not a URL";
}

void check_sync_url(std::string_view url) {
  if (auto reason = sync_url_refusal(url)) throw WrenError::generic(refusal_sentence(*reason));
}

void check_sync_token(std::string_view token) {
  if (token.find_first_of("\r\n") != std::string_view::npos) {
    throw WrenError::generic("The sync token contains a line break. Paste the token again without it.");
  }
}

std::optional<std::string> url_origin(std::string_view url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string scheme = path_util::ascii_lower(url.substr(0, scheme_end));
  std::string_view rest = url.substr(scheme_end + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Cuts at the last "@", so user information that itself holds an "@" cannot be taken for part of
  // the host.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  std::string_view host = host_of(authority);
  // host_of returns a prefix of the authority, so what follows it is the port with its colon, or
  // nothing.
  std::string_view port = authority.substr(host.size());
  if (port.starts_with(":")) port.remove_prefix(1);
  std::string port_text(port);
  // Fills in the default port so that a URL with it and one without it compare equal. Other
  // schemes keep an empty port.
  if (port_text.empty()) port_text = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
  return fmt::format("{}://{}:{}", scheme, path_util::ascii_lower(host), port_text);
}

// A URL without an origin gives an empty one here, which token_credentials refuses. The count of
// requests starts at zero and is not reset later, so each connection needs a fresh object.
SyncCredentials credentials_for(std::string_view url, std::string_view token) {
  return SyncCredentials{std::string(token), url_origin(url).value_or(""), 0};
}

int token_credentials(git_credential** out, const char* url, const char* /*username_from_url*/,
                      unsigned int /*allowed_types*/, void* payload) {
  auto& credentials = *static_cast<SyncCredentials*>(payload);
  ++credentials.asked;
  // The token belongs to the configured scheme, host and port alone.
  if (!url || credentials.origin.empty() || url_origin(url) != credentials.origin) {
    git_error_set_str(GIT_ERROR_CALLBACK, "credentials are only sent to the configured sync remote");
    return GIT_EAUTH;
  }
  // Asked again: the remote refused the token. libgit2 would send it again up to its replay
  // limit, and a server that slows down failed logins makes each refusal take seconds.
  if (credentials.asked > 1) {
    git_error_set_str(GIT_ERROR_CALLBACK, "the remote refused the token");
    return GIT_EAUTH;
  }
  return git_credential_userpass_plaintext_new(out, std::string(TOKEN_USERNAME).c_str(), credentials.token.c_str());
}

// The callbacks hold the address of the credentials, not a copy, so the object must outlive the
// connection that uses them.
git_remote_callbacks sync_callbacks(SyncCredentials& credentials) {
  git_remote_callbacks callbacks = GIT_REMOTE_CALLBACKS_INIT;
  callbacks.credentials = token_credentials;
  callbacks.payload = &credentials;
  return callbacks;
}

// The remote exists in memory only and adds nothing to the configuration. A silence failure left
// by an earlier connection is cleared first, so that it is not blamed on this one.
Remote anonymous_remote(git_repository* repo, const std::string& url) {
  forget_silence_failure();
  git_remote* raw = nullptr;
  int rc = git_remote_create_anonymous(&raw, repo, url.c_str());
  if (rc < 0) fail_sync(rc);
  return Remote(raw);
}

// Falls back to "main" when HEAD cannot be resolved, as in a repository without commits, or when
// the name is not valid UTF-8. The push uses the result as the local side of its refspec.
std::string current_branch_name(git_repository* repo) {
  git_reference* raw = nullptr;
  if (git_repository_head(&raw, repo) != 0) return "main";
  Reference head(raw);
  const char* name = git_reference_shorthand(head.get());
  if (!name || !path_util::is_valid_utf8(name)) return "main";
  return name;
}

std::optional<SyncRemote> GitService::get_sync_remote(const std::string& workspace_root) const {
  const auto [root, shadow] = root_and_shadow(*this, workspace_root);
  std::error_code error;
  // Asking for the settings of a workspace that has no shadow repository answers "no remote".
  if (!fs::exists(shadow, error)) return std::nullopt;
  Repository repo = open_existing_shadow(shadow, root, folder_text(root));

  auto url = origin_url(repo.get());
  if (!url || !path_util::is_valid_utf8(*url)) return std::nullopt;

  // The username stays empty when none is stored; only the URL decides whether a remote exists.
  SyncRemote result{*url, current_branch_name(repo.get()), ""};
  git_config* config = nullptr;
  if (git_repository_config(&config, repo.get()) == 0) {
    Config owned(config);
    git_buf value = GIT_BUF_INIT;
    if (git_config_get_string_buf(&value, config, std::string(USERNAME_KEY).c_str()) == 0) {
      result.username.assign(value.ptr, value.size);
    }
    git_buf_dispose(&value);
  }
  return result;
}

void GitService::set_sync_remote(const std::string& workspace_root, const std::string& url,
                                 const std::string& username) {
  // Runs before the lock and before the repository is opened, so a refused URL leaves the stored
  // settings untouched.
  check_sync_url(url);
  const ShadowPaths paths = root_and_shadow(*this, workspace_root);
  with_repo_locks({paths.shadow}, [&] {
    Repository repo = open_shadow_repo(paths.root);
    const std::string name(REMOTE_NAME);
    git_remote* raw = nullptr;
    // Creating a remote under a name that exists fails in libgit2, so a configured one has its URL
    // changed instead.
    if (origin_url(repo.get())) {
      check(git_remote_set_url(repo.get(), name.c_str(), url.c_str()), "remote_set_url");
    } else {
      check(git_remote_create(&raw, repo.get(), name.c_str(), url.c_str()), "remote");
      git_remote_free(raw);
    }
    Config config = open_config(repo.get(), "config");
    check(git_config_set_string(config.get(), std::string(USERNAME_KEY).c_str(), username.c_str()), "set username");
  });
}

void GitService::clear_sync_remote(const std::string& workspace_root) {
  const ShadowPaths paths = root_and_shadow(*this, workspace_root);
  with_repo_locks({paths.shadow}, [&] {
    std::error_code error;
    if (!fs::exists(paths.shadow, error)) return;
    Repository repo = open_existing_shadow(paths.shadow, paths.root, folder_text(paths.root));
    const std::string name(REMOTE_NAME);
    // Deletes only what is configured, so clearing a second time is not an error. The username
    // entry below is removed separately, and its result is ignored because it may not exist.
    if (origin_url(repo.get())) check(git_remote_delete(repo.get(), name.c_str()), "remote_delete");
    git_config* config = nullptr;
    if (git_repository_config(&config, repo.get()) == 0) {
      Config owned(config);
      git_config_delete_entry(config, std::string(USERNAME_KEY).c_str());
    }
  });
}

}  // namespace wren::git_service
