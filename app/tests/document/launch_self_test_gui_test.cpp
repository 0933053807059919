// The built app's launch self-test, run as a user's script would run it: under the test's X server
// it opens its window, probes both pages and exits 0 with both milestones; with no display at all
// it says that no window can appear and exits 1.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the built app as a child process and judges it only by its exit code and printed text. The
// first two tests hand environment changes to a blocking helper, which returns the exit code with
// both output streams, and then compare only the self-test lines filtered from them. The last test
// goes through a shell pipe instead, because a normal start has to be stopped from outside.
struct Finished {
  int status = -1;
  std::string out, err;
};

std::filesystem::path appExecutable() {
  // Resolves the running test binary, so the app is looked up beside it whatever the working
  // directory is.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "wrenfold";
}

// Runs the app with the test's environment plus `set`, minus `unset`.
Finished runApp(const std::vector<std::string>& set, const std::vector<std::string>& unset) {
  gchar** env = g_get_environ();
  // Both GLib calls take over the array and may return a reallocated one, so the result must be
  // assigned back to env each time.
  for (const auto& name : unset) env = g_environ_unsetenv(env, name.c_str());
  for (const auto& entry : set) {
    // Splits at the first '=', so a value may contain more of them. Entries need one: without it,
    // eq + 1 wraps to 0 and "X" would set X to "X".
    const auto eq = entry.find('=');
    env = g_environ_setenv(env, entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), TRUE);
  }
  const std::string exe = appExecutable();
  gchar* argv[] = {const_cast<gchar*>(exe.c_str()), nullptr};
  gchar *out = nullptr, *err = nullptr;
  gint wait = 0;
  Finished finished;
  GError* error = nullptr;
  // Blocks until the child ends. On failure out and err stay null, which g_free accepts, and
  // status keeps its -1.
  if (!g_spawn_sync(nullptr, argv, env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  } else {
    // wait is a raw wait status, not an exit code: on Linux exit 1 arrives as 256. A child killed
    // by a signal gives -1.
    finished.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    finished.out = out ? out : "";
    finished.err = err ? err : "";
  }
  g_free(out);
  g_free(err);
  g_strfreev(env);
  return finished;
}

std::vector<std::string> smokeLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Only lines ended by a newline count: "a\nb" yields just "a".
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line.starts_with("[Smoke] ") || line.starts_with("WREN_SMOKE_RESULT ")) lines.push_back(line);
  }
  return lines;
}

TEST(LaunchSelfTestGui, TheAppOpensItsWindowProbesBothPagesAndExitsZero) {
  ASSERT_TRUE(std::filesystem::exists(appExecutable()));
  const Finished run = runApp({"WREN_SMOKE_TEST=1", "WREN_SMOKE_TIMEOUT_SECS=120"}, {});
  // Must be fatal, since the next line indexes the first element.
  ASSERT_EQ(smokeLines(run.out).size(), 1u) << run.out << run.err;
  const std::string result = smokeLines(run.out)[0];
  EXPECT_NE(result.find("\"ok\":true"), std::string::npos) << result << "\n" << run.err;
  EXPECT_NE(result.find("\"editor_ready\":"), std::string::npos) << result;
  EXPECT_NE(result.find("\"preview_ready\":"), std::string::npos) << result;
  EXPECT_EQ(smokeLines(run.err), std::vector<std::string>{"[Smoke] WREN_SMOKE_TEST=1: opening a document and "
                                                          "probing the editor and preview"});
  EXPECT_EQ(run.status, 0);
}

TEST(LaunchSelfTestGui, WithoutADisplayItReportsThatNoWindowCanAppear) {
  // Both variables go, so that neither X11 nor Wayland is offered. The 2.5 second limit appears as
  // "2s" in the expected message.
  const Finished run = runApp({"WREN_SMOKE_TEST=1", "WREN_SMOKE_TIMEOUT_SECS=2.5"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(smokeLines(run.out), std::vector<std::string>{"WREN_SMOKE_RESULT {\"asset_roots\":[],\"checks\":{"
                                                          "\"window\":false},\"ok\":false,\"timings_ms\":{}}"});
  EXPECT_EQ(smokeLines(run.err),
            (std::vector<std::string>{"[Smoke] FAIL: no editor window appeared within 2s (a locked screen or no "
                                      "display session creates none)",
                                      "[Smoke] FAIL: window did not hold ()"}));
}

TEST(LaunchSelfTestGui, AnyValueButOneLeavesTheAppToStartAsUsual) {
  // A normal start never ends by itself: it is stopped after a moment, having printed no test line.
  const std::string exe = appExecutable();
  for (const char* value : {"true", " 1", "01"}) {
    // The quotes keep the leading space of " 1", and 2>&1 puts both streams into the one pipe.
    const std::string command = "env WREN_SMOKE_TEST='" + std::string(value) + "' timeout -s TERM 4 '" + exe + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[4096];
    // Reads to end of file before pclose, so the child cannot stall on a full pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    // timeout exits with 124 when it had to stop the command itself.
    EXPECT_EQ(WEXITSTATUS(status), 124) << value << ": still running when stopped\n" << output;
    EXPECT_EQ(output.find("[Smoke]"), std::string::npos) << value;
    EXPECT_EQ(output.find("WREN_SMOKE_RESULT"), std::string::npos) << value;
  }
}

}  // namespace
