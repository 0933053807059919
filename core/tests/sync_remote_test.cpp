// Sync settings, the URL rule, the credential answer and the classification of failures: all
// without a server.
#include <gtest/gtest.h>

#include <regex>

#include "error.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "temp_dir.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using testing::generic_message;
using testing::TempDir;

// Tail of every refusal message checked below. check_sync_url wraps the bare reason from
// sync_url_refusal as "Invalid sync remote: " + reason + this, so rewording the hint there means
// changing it here too.
const std::string SUFFIX = ". Use an https:// URL, e.g. https://github.com/you/notes.git";

TEST(SyncUrlRule, AcceptsHttpsAndLoopbackHttpOnly) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://github.com/you/notes.git", std::nullopt},
      {"https://host", std::nullopt},
      {"https://host/path/with@sign", std::nullopt},
      {"http://127.0.0.1:8080/x.git", std::nullopt},
      {"http://localhost/x", std::nullopt},
      {"http://[::1]:9/x", std::nullopt},
      {"https://", "no host"},
      {"https:///path", "no host"},
      {"https://user@host/x", "it contains credentials, which git would store in plaintext in the repo config"},
      {"https://user:pw@host/x", "it contains credentials, which git would store in plaintext in the repo config"},
      {"http://example.org/x.git", "http:// sends your token in clear text"},
      {"http://localhost.example/x", "http:// sends your token in clear text"},
      {"http://127.0.0.1.example/x", "http:// sends your token in clear text"},
      {"http://", "http:// sends your token in clear text"},
      {"HTTPS://host/x", "`HTTPS` is not supported \u2014 HTTPS with a token is the only transport"},
      {"ssh://git@host/x", "`ssh` is not supported \u2014 HTTPS with a token is the only transport"},
      {"git@host:you/notes.git", "that is not a URL"},
  };
  for (const auto& [url, reason] : cases) {
    EXPECT_EQ(sync_url_refusal(url), reason) << url;
    // An accepted URL has no reason to dereference, so the thrown message is compared for refused
    // rows alone.
    if (reason) {
      EXPECT_EQ(generic_message([&] { check_sync_url(url); }), "Invalid sync remote: " + *reason + SUFFIX);
    }
  }
}

TEST(SyncCredentials, GoOnlyToTheConfiguredOrigin) {
  // libgit2 must be initialised before its functions are used, and this test calls the credential
  // callback directly.
  ensure_libgit2();
  SyncCredentials credentials = credentials_for("https://Localhost:8443/git/x.git", "tok");
  EXPECT_EQ(credentials.origin, "https://localhost:8443");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://localhost:8443/git/x.git/info/refs", true},
      {"https://localhost:8443", true},
      {"https://localhost:8444/git/x.git", false},
      {"http://localhost:8443/git/x.git", false},
      {"https://127.0.0.1:8443/git/x.git", false},
      {"https://evil@localhost.example:8443/", false},
  };
  for (const auto& [url, answered] : cases) {
    // The callback answers once per SyncCredentials. Without this reset the second row, which
    // matches the origin, would be turned down as a repeat.
    credentials.asked = 0;
    git_credential* out = nullptr;
    int rc = token_credentials(&out, url.c_str(), nullptr, GIT_CREDENTIAL_USERPASS_PLAINTEXT, &credentials);
    EXPECT_EQ(rc == 0, answered) << url;
    // A credential that was handed out belongs to the caller here and has to be freed; a refusal
    // leaves the pointer null.
    if (out) git_credential_free(out);
  }
  // A URL without a port gets its scheme's default, 443 or 80, so spelling out the default port
  // does not make a different origin. The host also ends at a question mark, not just at a slash.
  EXPECT_EQ(url_origin("https://h/x"), "https://h:443");
  EXPECT_EQ(url_origin("http://h?x"), "http://h:80");
}

// libgit2 asks again only when the remote turned the token down; sending it again up to
// libgit2's replay limit made a wrong token take half a minute against a server that slows
// failed logins.
TEST(SyncCredentials, ARefusedTokenIsNotSentAgain) {
  ensure_libgit2();
  SyncCredentials credentials = credentials_for("https://localhost:8443/git/x.git", "tok");
  const char* url = "https://localhost:8443/git/x.git/info/refs";
  git_credential* out = nullptr;
  ASSERT_EQ(token_credentials(&out, url, nullptr, GIT_CREDENTIAL_USERPASS_PLAINTEXT, &credentials), 0);
  git_credential_free(out);
  // Cleared so that the null check at the end proves the second call produced nothing, rather than
  // finding the pointer just freed.
  out = nullptr;
  // Same credentials object and same matching URL: only the earlier answer makes this one
  // GIT_EAUTH.
  EXPECT_EQ(token_credentials(&out, url, nullptr, GIT_CREDENTIAL_USERPASS_PLAINTEXT, &credentials), GIT_EAUTH);
  EXPECT_EQ(out, nullptr);
}

TEST(SyncToken, WithALineBreakIsRefused) {
  EXPECT_NO_THROW(check_sync_token("abc"));
  // A break at the very end counts as well, so a token pasted with its line ending is refused
  // rather than trimmed.
  for (std::string token : {"ab\rc", "ab\nc", "abc\r\n"}) {
    std::string message = generic_message([&] { check_sync_token(token); });
    EXPECT_NE(message.find("line break"), std::string::npos);
    // The token is a secret, so the message must not repeat it wherever the error is shown.
    EXPECT_EQ(message.find(token), std::string::npos);
  }
}

TEST(SyncErrors, ClassifiedByCodeAndClass) {
  struct Case {
    int rc;
    int klass;
    const char* message;
    SyncError kind;
  };
  // GIT_ERROR alone says little, so the class decides next, and within the HTTP class the message
  // text does: 404 is a missing repository, 401, 403 and replayed authentication are a bad token,
  // a lost connection is the network, and 502 stays Other. Specific codes such as GIT_EAUTH appear
  // with their own kinds.
  const std::vector<Case> cases = {
      {GIT_ECERTIFICATE, GIT_ERROR_HTTP, "certificate verify failed", SyncError::TlsCertificate},
      {GIT_ERROR, GIT_ERROR_SSL, "handshake failed", SyncError::TlsCertificate},
      {GIT_ERROR, GIT_ERROR_HTTP, "unexpected http status code: 404", SyncError::RemoteNotFound},
      {GIT_ERROR, GIT_ERROR_HTTP, "unexpected http status code: 403", SyncError::AuthFailed},
      {GIT_ERROR, GIT_ERROR_HTTP, "too many redirects or authentication replays", SyncError::AuthFailed},
      {GIT_ERROR, GIT_ERROR_HTTP, "unexpected http status code: 401", SyncError::AuthFailed},
      {GIT_ERROR, GIT_ERROR_HTTP, "unexpected http status code: 502", SyncError::Other},
      // A server that goes away is the network failing, not a refused token.
      {GIT_ERROR, GIT_ERROR_HTTP, "unexpected EOF", SyncError::Network},
      {GIT_ERROR, GIT_ERROR_HTTP, "failed to receive response", SyncError::Network},
      {GIT_ENONFASTFORWARD, GIT_ERROR_REFERENCE, "cannot push non-fastforwardable reference", SyncError::NotFastForward},
      {GIT_EAUTH, GIT_ERROR_CALLBACK, "no credentials", SyncError::AuthFailed},
      {GIT_ERROR, GIT_ERROR_OS, "failed to connect", SyncError::Network},
      {GIT_ERROR, GIT_ERROR_NET, "name lookup failed", SyncError::Network},
      {GIT_ENOTFOUND, GIT_ERROR_ODB, "object not found", SyncError::RemoteNotFound},
      {GIT_ERROR, GIT_ERROR_INVALID, "odd", SyncError::Other},
  };
  for (const auto& c : cases) {
    // git_error holds a non-const char pointer, hence the cast. The text is a string literal, so
    // classify_sync_error must not write through it.
    git_error error{const_cast<char*>(c.message), c.klass};
    auto [kind, message] = classify_sync_error(c.rc, &error);
    EXPECT_EQ(kind, c.kind) << c.message;
    // The libgit2 text comes back unchanged whatever the kind.
    EXPECT_EQ(message, c.message);
  }
}

TEST(SyncLabels, FolderLabelsAndConflictedCopyNames) {
  EXPECT_EQ(describe_folder(""), "the workspace root");
  EXPECT_EQ(describe_folder("Notes/2024"), "\"Notes/2024\"");

  TempDir folder;
  const std::regex stamp(R"(plan \(conflicted copy \d{4}-\d{2}-\d{2} \d{4}\)\.md)");
  std::string first = conflicted_copy_name(folder.path(), "plan.md");
  ASSERT_TRUE(std::regex_match(first, stamp)) << first;
  // Occupies the first name on disk, which forces the next call to look for a free one.
  folder.write(first, "taken");
  std::string second = conflicted_copy_name(folder.path(), "plan.md");
  // Dropping the three characters of ".md" leaves the stem, so the counter goes after the closing
  // bracket and before the extension: "plan (conflicted copy 2026-01-02 0304) 2.md".
  EXPECT_EQ(second, first.substr(0, first.size() - 3) + " 2.md");
  EXPECT_TRUE(conflicted_copy_name(folder.path(), "README").starts_with("README (conflicted copy "));
  // A name without an extension gains .md, while draw.svg below keeps its own.
  EXPECT_TRUE(conflicted_copy_name(folder.path(), "README").ends_with(").md"));
  EXPECT_TRUE(conflicted_copy_name(folder.path(), "draw.svg").ends_with(").svg"));
}

class SyncSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::isolate_git_config(); }
  TempDir data;
  TempDir workspace;
  // Declared after data because it is built from data.path(); members are destroyed in reverse, so
  // the directory also outlives the service.
  GitService service{data.path()};
};

TEST_F(SyncSettingsTest, GetSetClear) {
  EXPECT_EQ(service.get_sync_remote(workspace.str()), std::nullopt);
  service.clear_sync_remote(workspace.str());
  EXPECT_FALSE(fs::exists(data.path() / "history"));  // neither created a history

  service.set_sync_remote(workspace.str(), "https://host/a.git", "me");
  // The branch reads main although none was passed in and no history has been committed yet.
  EXPECT_EQ(service.get_sync_remote(workspace.str()), (SyncRemote{"https://host/a.git", "main", "me"}));
  service.set_sync_remote(workspace.str(), "https://host/b.git", "");
  EXPECT_EQ(service.get_sync_remote(workspace.str()), (SyncRemote{"https://host/b.git", "main", ""}));

  // A refused URL changes nothing.
  EXPECT_THROW(service.set_sync_remote(workspace.str(), "http://example.org/x.git", "x"), WrenError);
  // The URL from the last accepted call must survive the throw, so the check has to come before
  // any write.
  EXPECT_EQ(service.get_sync_remote(workspace.str())->url, "https://host/b.git");

  std::string note = workspace.write("a.md", "a\n");
  service.commit_file(note, "Auto-save");
  fs::path shadow = service.shadow_dir_for(workspace.path());
  // Sets the remote-tracking ref by hand, which stands in for a completed sync without needing a
  // server.
  testing::git(shadow, "update-ref refs/remotes/wren/_root HEAD");
  EXPECT_EQ(service.get_sync_remote(workspace.str())->branch, testing::trimmed(testing::git(shadow, "branch --show-current").out));

  service.clear_sync_remote(workspace.str());
  EXPECT_EQ(service.get_sync_remote(workspace.str()), std::nullopt);
  // Clearing the remote removes the settings but not the tracking ref, which still points at HEAD.
  EXPECT_EQ(testing::trimmed(testing::git(shadow, "rev-parse --verify -q refs/remotes/wren/_root").out),
            testing::trimmed(testing::git(shadow, "rev-parse HEAD").out));
  // git config exits with a non-zero status when the key is absent, so this shows the stored user
  // name is gone.
  EXPECT_NE(testing::git(shadow, "config wrensync.username").status, 0);
}

TEST_F(SyncSettingsTest, WithoutARemoteNothingIsContactedOrCommitted) {
  workspace.write("a.md", "never committed\n");
  const SyncStatus none{SyncState::NoRemote, 0, 0, std::nullopt};
  EXPECT_EQ(service.sync_fetch(workspace.str(), "tok"), none);
  // This token has a line break and would normally throw. Getting NoRemote instead shows that the
  // missing remote is noticed before the token is checked.
  EXPECT_EQ(service.sync_push(workspace.str(), "tok\n", nullptr), none);
  EXPECT_EQ(service.sync_pull(workspace.str(), "tok", nullptr), (PullResult{SyncState::NoRemote, {}, {}, {}}));
  EXPECT_FALSE(fs::exists(data.path() / "history"));
}

TEST_F(SyncSettingsTest, ATokenWithALineBreakIsRefusedBeforeAnyContact) {
  // Nothing listens on port 9: a contact would fail as a network error instead.
  service.set_sync_remote(workspace.str(), "https://127.0.0.1:9/x.git", "");
  // The unary plus turns each captureless lambda into a plain function pointer. Lambdas each have
  // a type of their own, so the braced list could not be deduced without it.
  for (auto call : {+[](GitService& s, const std::string& root) { s.sync_fetch(root, "a\nb"); },
                    +[](GitService& s, const std::string& root) { s.sync_pull(root, "a\rb", nullptr); },
                    +[](GitService& s, const std::string& root) { s.sync_push(root, "a\r\nb", nullptr); }}) {
    EXPECT_NE(generic_message([&] { call(service, workspace.str()); }).find("line break"), std::string::npos);
  }
  // With -q, rev-parse prints nothing when HEAD names no commit, so the refusal came before a
  // commit as well as before any contact.
  EXPECT_EQ(testing::git(service.shadow_dir_for(workspace.path()), "rev-parse --verify -q HEAD").out, "");
}

TEST_F(SyncSettingsTest, FolderStatusAndTheWorkspaceSum) {
  std::string note = workspace.write("a.md", "a\n");
  service.commit_file(note, "Auto-save");
  fs::path shadow = service.shadow_dir_for(workspace.path());
  Repository repo = service.open_shadow_repo(workspace.path());
  // A commit exists, but without a tracking ref there is nothing to compare it with.
  EXPECT_EQ(folder_status(repo.get(), "_root").state, SyncState::NeverSynced);
  testing::git(shadow, "update-ref refs/remotes/wren/_root HEAD");
  workspace.write("a.md", "b\n");
  service.commit_file(note, "Auto-save");
  SyncStatus ahead = folder_status(repo.get(), "_root");
  EXPECT_EQ(ahead.state, SyncState::Ahead);
  EXPECT_EQ(ahead.ahead, 1u);

  // Counts are added across folders, while the state is chosen by precedence. Ahead 3 with Behind
  // 2 gives Behind 3/2, not Diverged, because no single folder has both; Diverged 1/1 with Ahead 2
  // gives Diverged 3/1. A never-synced folder yields to one in sync, and no folders at all count
  // as never synced.
  const std::vector<std::pair<std::vector<SyncStatus>, SyncStatus>> sums = {
      {{}, {SyncState::NeverSynced, 0, 0, {}}},
      {{{SyncState::Diverged, 1, 1, {}}, {SyncState::Ahead, 2, 0, {}}}, {SyncState::Diverged, 3, 1, {}}},
      {{{SyncState::NeverSynced, 0, 0, {}}, {SyncState::InSync, 0, 0, {}}}, {SyncState::InSync, 0, 0, {}}},
      {{{SyncState::Ahead, 3, 0, {}}, {SyncState::Behind, 0, 2, {}}}, {SyncState::Behind, 3, 2, {}}},
      {{{SyncState::NeverSynced, 0, 0, {}}}, {SyncState::NeverSynced, 0, 0, {}}},
  };
  for (const auto& [folders, expected] : sums) {
    SyncAccumulator sum;
    for (const auto& folder : folders) sum.add(folder);
    EXPECT_EQ(service.workspace_sync_status(sum, workspace.path()), expected);
  }
}

}  // namespace
}  // namespace wren::git_service
