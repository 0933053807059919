/*
 * Checks what a session hands to its AI service and what it answers by itself, with a recording
 * spawner in place of the network. An accepted request adds an entry with its messages, key and
 * cancellation to the spawner's list; a refused one leaves the list as it was and reports through
 * the callback. Since earlier entries stay in the list, the tests can look back and see which
 * request a newer one or a cancel has ended. The prompt texts are pinned first, and the session
 * tests then compare against the functions that build them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "assistant_fakes.hpp"
#include "assistant_prompts.hpp"
#include "lib.hpp"
#include "log.hpp"
#include "recording_callback.hpp"
#include "temp_dir.hpp"

namespace wren::session {
namespace {

using chat_history::ChatMessage;
using chat_history::Role;
using testing::RecordingCallback;

constexpr const char* missing_key_error =
    "error:1:This provider requires an API key. Add one in Settings.";

// Splits at each newline and keeps what follows the last one, even if it is empty: "a\nb\n" gives
// "a", "b" and "". A text that ends in a newline therefore counts one more than its visible lines,
// and an empty text gives one empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  lines.push_back(text.substr(at));
  return lines;
}

struct AssistantSession {
  testing::TempDir dir;
  std::shared_ptr<testing::SummaryHistory> history = std::make_shared<testing::SummaryHistory>();
  std::shared_ptr<testing::RecordingSpawner> spawner = std::make_shared<testing::RecordingSpawner>();
  // Runs during core's construction, so history and spawner must be declared before core. The test
  // keeps its own pointers to both, to arrange answers and read what was recorded.
  WrenCore core = WrenCore::with_services(dir.str(), [this] {
    services::Services services;
    services.history = history;
    services.ai = spawner;
    return services;
  }());

  // Starts from the current preferences and replaces just the provider, endpoint and model, so
  // other settings survive. A running request is not affected, as the key refusal test relies on.
  void configure(std::string provider, std::string endpoint) {
    auto prefs = core.get_preferences();
    prefs.ai_config.provider = std::move(provider);
    prefs.ai_config.endpoint = std::move(endpoint);
    prefs.ai_config.model = "the-model";
    core.save_preferences(prefs);
  }
  // A name that matches no preset changes nothing, so the earlier configuration would stay in
  // force without a failure.
  void configure_preset(const std::string& provider) {
    for (const auto& preset : core.ai_provider_presets()) {
      if (preset.provider == provider) configure(preset.provider, preset.endpoint);
    }
  }
};

TEST(AssistantPrompts, FixedTexts) {
  using namespace assistant_prompts;
  // The sizes catch an accidental edit of the wording. A deliberate one has to update them along
  // with the line counts and the line indexes used below.
  EXPECT_EQ(system_prompt_template.size(), 1929u);
  EXPECT_EQ(svg_note.size(), 86u);
  EXPECT_EQ(change_summary_template.size(), 654u);
  EXPECT_EQ(truncation_notice.size(), 97u);
  EXPECT_EQ(truncation_sentence.size(), 74u);
  EXPECT_EQ(lines_of(std::string(system_prompt_template)).size(), 27u);  // 26 lines and the end
  EXPECT_EQ(lines_of(std::string(change_summary_template)).size(), 11u);

  // The placeholder inside the document text is filled in as well, not just the template's own: "#
  // Doc {{MODE}}" arrives as "# Doc PLANNING".
  auto planning = lines_of(system_prompt("# Doc {{MODE}}", true, false));
  EXPECT_EQ(planning[2], "# Doc PLANNING");
  EXPECT_EQ(planning[7], "2. You are currently in **PLANNING MODE**.");
  auto execution = system_prompt("x", false, true);
  EXPECT_EQ(lines_of(execution)[7], "2. You are currently in **EXECUTION MODE**.");
  EXPECT_TRUE(execution.ends_with(
      "second one.\n\nThe current document is an SVG file. Edits must keep it a single valid SVG "
      "document.\n"));

  // The diff, unlike the document above, must come through untouched. Its own {{DIFF}} and
  // {{INSERTIONS}} survive, so text in a change can't be mistaken for a placeholder of the
  // template.
  auto summary = lines_of(change_summary_prompt("NOTE", {3, 10, 2}, "+{{DIFF}} {{INSERTIONS}}"));
  EXPECT_EQ(summary[4], "NOTE");
  EXPECT_EQ(summary[5], "Files changed: 3, insertions: 10, deletions: 2");
  EXPECT_EQ(summary[8], "+{{DIFF}} {{INSERTIONS}}");
}

TEST(SessionAssistant, AskStartsARequestWithTheSystemPromptFirst) {
  AssistantSession f;
  f.configure("custom", "http://192.0.2.1/v1/chat/completions");
  f.core.set_content("Draft {{MODE}}");
  log::Capture capture;
  auto callback = std::make_shared<RecordingCallback>();
  f.core.ask_assistant_stream({{Role::System, "caller's own"}, {Role::User, "help"}}, true,
                              std::nullopt, callback);
  EXPECT_TRUE(capture.contains("info wrenfold_core::session: Starting AI stream (planning_mode=true)"));
  ASSERT_EQ(f.spawner->started.size(), 1u);
  // This reference points into the spawner's list, which grows with the next request and may move
  // its entries. The checks after that request index the list afresh.
  const auto& first = f.spawner->started[0];
  EXPECT_FALSE(first.summary);
  EXPECT_EQ(first.endpoint, "http://192.0.2.1/v1/chat/completions");
  EXPECT_EQ(first.model, "the-model");
  ASSERT_EQ(first.messages.size(), 3u);
  EXPECT_EQ(first.messages[0],
            (ChatMessage{Role::System, assistant_prompts::system_prompt("Draft {{MODE}}", true, false)}));
  EXPECT_NE(first.messages[0].content.find("Draft PLANNING"), std::string::npos);
  // The caller's own system message is kept and comes after the session's, so three messages are
  // sent for the two passed in.
  EXPECT_EQ(first.messages[1], (ChatMessage{Role::System, "caller's own"}));
  EXPECT_EQ(first.messages[2], (ChatMessage{Role::User, "help"}));
  // The first accepted request has generation 1; a session that has started none stands at 0.
  EXPECT_EQ(first.cancellation.request_generation, 1u);
  EXPECT_TRUE(callback->calls().empty());

  // An empty conversation sends the system message alone; a newer request supersedes.
  f.core.ask_assistant_stream({}, false, " key ", callback);
  ASSERT_EQ(f.spawner->started.size(), 2u);
  EXPECT_EQ(f.spawner->started[1].messages.size(), 1u);
  // The key is passed on with its spaces. Trimming matters just for deciding whether a key is
  // blank.
  EXPECT_EQ(f.spawner->started[1].api_key, " key ");
  EXPECT_TRUE(f.spawner->started[0].cancellation.is_cancelled());
  EXPECT_FALSE(f.spawner->started[1].cancellation.is_cancelled());

  f.core.cancel_assistant_stream();
  EXPECT_TRUE(f.spawner->started[1].cancellation.is_cancelled());
  // A cancel ends the request under way and doesn't carry over: the next one starts uncancelled.
  f.core.ask_assistant_stream({}, false, std::nullopt, callback);
  EXPECT_FALSE(f.spawner->started[2].cancellation.is_cancelled());
}

TEST(SessionAssistant, AnSvgDocumentGetsTheSvgNote) {
  AssistantSession f;
  std::string path = f.dir.write("picture.svg", "<svg/>");
  f.core.open_file(path);
  f.core.ask_assistant_stream({}, false, std::nullopt, std::make_shared<RecordingCallback>());
  ASSERT_EQ(f.spawner->started.size(), 1u);
  // The note has to close the system prompt, after everything the template itself says.
  EXPECT_TRUE(f.spawner->started[0].messages[0].content.ends_with(assistant_prompts::svg_note));
}

TEST(SessionAssistant, KeyRefusalsComeOnTheCallersThreadAndLeaveTheRunningRequest) {
  AssistantSession f;
  f.configure("custom", "http://192.0.2.1/v1/chat/completions");
  // A custom provider may be asked without a key even at a remote address. summarize_changes is
  // stricter and wants a key there unless the endpoint is local.
  f.core.ask_assistant_stream({}, false, std::nullopt, std::make_shared<RecordingCallback>());
  f.configure_preset("openai");
  // No key, plain spaces, and an ideographic space with a tab all count as missing. The last case
  // would fail if only ASCII whitespace were recognised as blank.
  for (const std::optional<std::string>& key : {std::optional<std::string>{},
                                                std::optional<std::string>{"   "},
                                                std::optional<std::string>{"\u3000\t"}}) {
    auto callback = std::make_shared<RecordingCallback>();
    f.core.ask_assistant_stream({}, false, key, callback);
    // Comparing the whole list also proves that the refusal is the single call, with no "complete"
    // after it.
    EXPECT_EQ(callback->calls(), std::vector<std::string>{missing_key_error});
    EXPECT_EQ(callback->threads(), std::vector<std::thread::id>{std::this_thread::get_id()});
  }
  // Refusals are decided before the running request is superseded, so the first one is still alive
  // after three of them.
  ASSERT_EQ(f.spawner->started.size(), 1u);
  EXPECT_FALSE(f.spawner->started[0].cancellation.is_cancelled());
  f.core.ask_assistant_stream({}, false, "sk-real", std::make_shared<RecordingCallback>());
  EXPECT_EQ(f.spawner->started.size(), 2u);
  // A local preset needs no key.
  f.configure_preset("ollama");
  f.core.ask_assistant_stream({}, false, std::nullopt, std::make_shared<RecordingCallback>());
  EXPECT_EQ(f.spawner->started.size(), 3u);
}

TEST(SessionAssistant, SummaryOfChanges) {
  AssistantSession f;
  f.configure("custom", "https://api.example.com/v1/chat/completions");
  f.history->input = {"@@ -1 +1 @@\n-a {{DIFF}}\n+b", 2, 5, 1, false};
  auto callback = std::make_shared<RecordingCallback>();
  f.core.summarize_changes("/ws", "abc", std::nullopt, "sk", callback);
  EXPECT_EQ(f.history->asked, (std::vector<std::vector<std::string>>{{"/ws", "abc", "<none>"}}));
  ASSERT_EQ(f.spawner->started.size(), 1u);
  const auto& started = f.spawner->started[0];
  EXPECT_TRUE(started.summary);
  EXPECT_EQ(started.api_key, "sk");
  ASSERT_EQ(started.messages.size(), 1u);
  EXPECT_EQ(started.messages[0].role, Role::User);
  // The counts are files, insertions and deletions, here 2, 5 and 1. The note is empty because the
  // diff was not cut.
  EXPECT_EQ(started.messages[0].content,
            assistant_prompts::change_summary_prompt("", {2, 5, 1}, f.history->input.unified_diff));
  EXPECT_TRUE(callback->calls().empty());

  // A key of spaces counts as present here; an empty one does not.
  f.core.summarize_changes("/ws", "abc", "def", "  ", callback);
  EXPECT_EQ(f.spawner->started.size(), 2u);
  EXPECT_TRUE(f.spawner->started[0].cancellation.is_cancelled());
  // A callback of its own keeps the refusal apart from anything the accepted requests might
  // report.
  auto refused = std::make_shared<RecordingCallback>();
  f.core.summarize_changes("/ws", "abc", "def", "", refused);
  EXPECT_EQ(refused->calls(), std::vector<std::string>{missing_key_error});
  EXPECT_FALSE(f.spawner->started[1].cancellation.is_cancelled());

  // A local endpoint needs no key; a cut diff says so first.
  f.configure("custom", "http://localhost:8080/v1/chat/completions");
  f.history->input.truncated = true;
  auto truncated = std::make_shared<RecordingCallback>();
  f.core.summarize_changes("/ws", "abc", std::nullopt, std::nullopt, truncated);
  // The notice reaches the callback straight from the session, since the recording spawner
  // produces no tokens. The request still starts, and its prompt carries the matching sentence on
  // line index 4, where the note goes.
  EXPECT_EQ(truncated->calls(),
            std::vector<std::string>{"token:" + std::string(assistant_prompts::truncation_notice)});
  ASSERT_EQ(f.spawner->started.size(), 3u);
  EXPECT_EQ(lines_of(f.spawner->started[2].messages[0].content)[4],
            assistant_prompts::truncation_sentence);
  // A host that only begins like the local one is not local.
  f.configure("custom", "http://localhost.example.com/v1/chat/completions");
  auto remote = std::make_shared<RecordingCallback>();
  f.core.summarize_changes("/ws", "abc", std::nullopt, std::nullopt, remote);
  EXPECT_EQ(remote->calls(), std::vector<std::string>{missing_key_error});
}

TEST(SessionAssistant, SummaryWithoutChangesOrWithoutADiff) {
  AssistantSession f;
  f.history->input = {"", 0, 0, 0, false};
  auto none = std::make_shared<RecordingCallback>();
  f.core.summarize_changes("/ws", "abc", "abc", std::nullopt, none);
  EXPECT_EQ(none->calls(), (std::vector<std::string>{"token:No changes.", "complete"}));
  f.history->failure = "unknown commit 'abc'";
  auto failed = std::make_shared<RecordingCallback>();
  f.core.summarize_changes("/ws", "abc", std::nullopt, std::nullopt, failed);
  EXPECT_EQ(failed->calls(), std::vector<std::string>{"error:4:Error: unknown commit 'abc'"});
  EXPECT_TRUE(f.spawner->started.empty());
  // Neither answer moved the generation on, so a request that was already running would not have
  // been superseded.
  EXPECT_EQ(f.core.default_session()->generation->load(), 0u);
}

TEST(SessionAssistant, AHistoryWithoutDiffsSaysSummariesAreUnavailable) {
  // Calls the base class's version directly, past the override in SummaryHistory, to get the
  // behaviour of a history that offers no diffs.
  class PlainHistory : public testing::SummaryHistory {
   public:
    git_service::DiffSummaryInput diff_summary_input(const std::string& root,
                                                     const std::string& from,
                                                     const std::optional<std::string>& to) override {
      return HistoryService::diff_summary_input(root, from, to);
    }
  };
  testing::TempDir dir;
  services::Services services;
  services.history = std::make_shared<PlainHistory>();
  WrenCore core = WrenCore::with_services(dir.str(), services);
  auto callback = std::make_shared<RecordingCallback>();
  core.summarize_changes("/ws", "abc", std::nullopt, std::nullopt, callback);
  ASSERT_EQ(callback->calls().size(), 1u);
  // Only the beginning of the message is fixed, so its remaining words may change without breaking
  // this test.
  EXPECT_TRUE(callback->calls()[0].starts_with("error:4:Error: Change summaries are not available"));
}

}  // namespace
}  // namespace wren::session
