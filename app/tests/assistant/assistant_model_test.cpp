// The assistant model: requests, streamed replies, their edits on the note, stopping, modes and
// saved conversations, against a recording backend and a note in memory.
#include <gtest/gtest.h>

#include "assistant/assistant_settings.hpp"
#include "assistant/chat_naming.hpp"
#include "assistant/stream_handler.hpp"
#include "ai_assistant_fakes.hpp"

namespace wren::app {
namespace {

using testing::AssistantFixture;
namespace core = wrenfold_core;

// The two forms in which a reply can ask for an edit. A tool call carries the whole new note in
// new_content, while a block names the text to find above ==== and its replacement below. The
// prose before each belongs to the reply, not to the edit.
const std::string kToolCall = R"(Done. <tool_call>{"arguments":{"new_content":"whole new note"}}</tool_call>)";
const std::string kBlocks = "Changed it.\n<<<<\nold line\n====\nnew line\n>>>>";

// Every callback is flattened to one prefixed string, so a single vector comparison checks the
// kind, the payload and the order of the events together.
struct Recorded {
  std::vector<std::string> events;
};

// The callbacks are positional: token, edit, completion, error. They hold a reference to out, so
// the Recorded must outlive the handler made here.
StreamHandler recordingHandler(Recorded& out) {
  return StreamHandler({[&](const std::string& t) { out.events.push_back("token:" + t); },
                        [&](const std::string& c) { out.events.push_back("edited:" + c); },
                        [&](const std::string& r) { out.events.push_back("complete:" + r); },
                        [&](const core::AiStreamError& e) { out.events.push_back("error:" + e.message); }});
}

TEST(StreamHandler, PassesEveryEventOnAndCompletesWithTheTokensInOrder) {
  Recorded recorded;
  StreamHandler handler = recordingHandler(recorded);
  handler.onToken("Hel");
  handler.onDocumentEdited("new note");  // leaves the reply alone
  handler.onToken("lo");
  handler.onComplete();
  // The completion carries "Hel" + "lo" joined by the handler itself; the edited text between them
  // is passed on but does not enter the joined reply.
  EXPECT_EQ(recorded.events,
            (std::vector<std::string>{"token:Hel", "edited:new note", "token:lo", "complete:Hello"}));

  // An answer without a single token still completes, with an empty string, so whoever waits for
  // the end is told of it.
  Recorded empty;
  StreamHandler silent = recordingHandler(empty);
  silent.onComplete();
  EXPECT_EQ(empty.events, std::vector<std::string>{"complete:"});
}

TEST(StreamHandler, AnErrorAfterTokensPassesOnlyTheError) {
  Recorded recorded;
  StreamHandler handler = recordingHandler(recorded);
  handler.onToken("partial");
  handler.onError({core::AiErrorKind::providerUnreachable, "The provider did not answer."});
  // No "complete:partial" follows the error: tokens already passed on are not handed over a second
  // time, so the receiver has to keep what it was given.
  EXPECT_EQ(recorded.events, (std::vector<std::string>{"token:partial", "error:The provider did not answer."}));
}

// A key is trimmed before it is sent, and nullopt means that no key goes out. " \tsk-1\n" becomes
// "sk-1", while a key that trims to nothing counts as none. The local preset wins over whatever
// was typed.
TEST(AssistantSettings, EffectiveApiKey) {
  const std::vector<core::AiProviderPreset> presets = testing::FakeBackend().presetList;
  struct Case {
    std::string provider, typed;
    std::optional<std::string> sent;
  } cases[] = {
      {"quenlo", "sk-typed", std::nullopt},       // the local preset needs no key
      {"hosted", " \tsk-1\n", "sk-1"},
      {"unknown", "  sk-2  ", "sk-2"},           // no preset: a typed key is always sent
      {"unknown", " \n\u3000", std::nullopt},    // white space only, ideographic space too
      {"hosted", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(effectiveApiKey(presets, c.provider, c.typed), c.sent) << c.provider << " '" << c.typed << "'";
  }
}

TEST(PromptHistory, DropsARepeatOfTheNewestAndKeepsTheLast200) {
  PromptHistory history;
  // Only a neighbouring repeat is dropped: the second "a" goes, but the last one stays because "b"
  // was recorded in between.
  for (const char* prompt : {"a", "a", "b", "a"}) history.record(prompt);
  EXPECT_EQ(history.entries(), (std::vector<std::string>{"a", "b", "a"}));

  PromptHistory full;
  // The bound is inclusive, so 201 prompts go in, p0 to p200, and exactly the oldest one has to
  // fall out.
  for (int i = 0; i <= 200; ++i) full.record("p" + std::to_string(i));
  ASSERT_EQ(full.entries().size(), 200u);
  EXPECT_EQ(full.entries().front(), "p1");
  EXPECT_EQ(full.entries().back(), "p200");
}

TEST(PromptBrowser, WalksTheHistoryAndBringsTheDraftBack) {
  PromptHistory history;
  for (const char* prompt : {"a", "b", "c"}) history.record(prompt);
  PromptBrowser browser;
  EXPECT_EQ(browser.down(history, "x"), std::nullopt) << "not browsing yet";
  std::string field = "x";
  std::vector<std::string> seen;
  // Each result is fed back as the field's text, as the prompt field would do. The first step up
  // puts the draft "x" aside and gives "c"; the fourth finds nothing older than "a" and gives "a"
  // again. Three steps down then give "b", "c" and the draft.
  for (int i = 0; i < 4; ++i) seen.push_back(field = *browser.up(history, field));
  for (int i = 0; i < 3; ++i) seen.push_back(field = *browser.down(history, field));
  EXPECT_EQ(seen, (std::vector<std::string>{"c", "b", "a", "a", "b", "c", "x"}));
  // Getting the draft back ends the browsing, so a further step up would begin again at the newest
  // prompt.
  EXPECT_FALSE(browser.browsing());
  EXPECT_EQ(browser.up(history, "two\nlines"), std::nullopt) << "the caret moves instead";
}

TEST(ChatNaming, FirstPromptCutAt30Characters) {
  using core::Role;
  // Three emoji held together by two zero-width joiners: five code points and 18 bytes in UTF-8,
  // yet one character to the reader. After 29 letters it is the 30th, so the name must keep it
  // whole and cut only "tail". Counting bytes or code points would split it.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character
  struct Case {
    std::vector<UIChatMessage> messages;
    std::string name;
  } cases[] = {
      {{makeChatMessage(Role::user, std::string(31, 'q'))}, std::string(30, 'q') + "..."},
      {{makeChatMessage(Role::user, std::string(30, 'q'))}, std::string(30, 'q')},
      {{makeChatMessage(Role::assistant, "hi"), makeChatMessage(Role::user, "first"),
        makeChatMessage(Role::user, "second")},
       "first"},
      {{makeChatMessage(Role::user, std::string(29, 'e') + family + "tail")}, std::string(29, 'e') + family + "..."},
      {{makeChatMessage(Role::assistant, "only replies")}, "New Chat"},
      {{}, "New Chat"},
  };
  // The name comes from the first user message, even when a reply stands before it, and the dots
  // appear only when something was cut: 30 letters stay bare, 31 get them.
  for (const auto& c : cases) EXPECT_EQ(chatSessionName(c.messages), c.name);
}

class AssistantModelTest : public ::testing::Test, public AssistantFixture {};

TEST_F(AssistantModelTest, WhiteSpaceSendsNothing) {
  model->send(" \n\t ");
  EXPECT_TRUE(backend->requests.empty());
  EXPECT_TRUE(model->chatMessages().empty());
  // The prompt is rejected before it is recorded, so blank input leaves no entry to walk through
  // in the history either.
  EXPECT_TRUE(model->promptHistory().entries().empty());
}

TEST_F(AssistantModelTest, TheThirdPromptSendsFiveMessagesAndNeverThePlaceholder) {
  for (const char* prompt : {"one", " two ", "three"}) {
    model->send(prompt);
    stream({std::string("reply to ") + prompt});
    complete();
  }
  ASSERT_EQ(backend->requests.size(), 3u);
  const auto& sent = backend->requests[2].messages;
  // Three prompts and two finished replies make five. The model also holds an empty third reply,
  // waiting for its tokens, and that one must stay out of the request.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[1].content, "reply to one");
  EXPECT_EQ(sent[2].content, "two") << "the prompt goes trimmed";
  // The double space comes from the test, which streams the untrimmed loop value; a reply is kept
  // exactly as it arrived, unlike the prompt.
  EXPECT_EQ(sent[3].content, "reply to  two ");
  EXPECT_EQ(sent.back().role, core::Role::user);
  EXPECT_EQ(sent.back().content, "three");
  EXPECT_TRUE(backend->requests[2].planning);
  EXPECT_EQ(backend->requests[2].key, "sk-typed");
}

TEST_F(AssistantModelTest, TokensBuildTheReplyAndItsToolCallWinsOverBlocks) {
  document->note = "old line\n";
  model->send("rewrite it");
  EXPECT_TRUE(model->isAiResponding());
  // One reply asks for both kinds of edit. A count of one replacement below shows that the blocks
  // were not applied first and then overwritten by the tool call.
  stream({kBlocks, "\n", kToolCall});
  EXPECT_EQ(model->chatMessages().back().content, kBlocks + "\n" + kToolCall);
  complete();
  EXPECT_FALSE(model->isAiResponding());
  EXPECT_EQ(document->note, "whole new note");
  EXPECT_EQ(document->replacements, 1);
  ASSERT_EQ(model->chatSessions().size(), 1u);
  // The prompt and its reply are saved under the active id once the answer is complete.
  EXPECT_EQ(backend->saved.at(*model->activeSessionId()).messages.size(), 2u);
}

TEST_F(AssistantModelTest, KeysTypedDuringTheAnswerAreNeverLost) {
  // Blocks are matched again in the note as it is now.
  document->note = "old line\nsecond\n";
  model->send("change the first line");
  stream({kBlocks});
  // Assigning the note between the tokens and the completion stands for typing during the answer.
  // The block still finds "old line" and replaces just that, so the changed second line survives.
  document->note = "old line\nsecond, typed meanwhile\n";
  complete();
  EXPECT_EQ(document->note, "new line\nsecond, typed meanwhile\n");

  // A whole-note replacement made for the note as it was is refused, with a note in the reply.
  model->send("rewrite everything");
  stream({kToolCall});
  // The tool call would overwrite these words, as it carries a full text written without them. Any
  // difference from the note as it was at sending is therefore enough to refuse it.
  document->note += "more typing";
  complete();
  EXPECT_EQ(document->note, "new line\nsecond, typed meanwhile\nmore typing");
  EXPECT_EQ(model->chatMessages().back().content, kToolCall + "\n\n" + kEditRefusedNote);

  // Blocks whose text was typed away are refused the same way.
  document->note = "old line\n";
  model->send("again");
  stream({kBlocks});
  document->note = "rewritten by hand\n";
  complete();
  EXPECT_EQ(document->note, "rewritten by hand\n");
  EXPECT_TRUE(model->chatMessages().back().content.ends_with(kEditRefusedNote));
}

// The window shows another note when the reply lands: whatever the reply asks, no note changes.
TEST_F(AssistantModelTest, AnEditForANoteNoLongerShownChangesNothingAndSaysWhichNoteItWasFor) {
  // Both forms of edit must be held back. The block would match in the other note and the tool
  // call needs no match at all, so only the note's identity can stop them.
  for (const std::string& reply : {kBlocks, kToolCall}) {
    SCOPED_TRACE(reply);
    document->note = "old line\n";
    document->shown = {"/notes/Math.md", 1, "Math.md"};
    model->send("change it");
    stream({reply});
    document->shown = {"/notes/Diagrams.md", 2, "Diagrams.md"};
    document->note = "old line\n";  // the same line stands in the other note
    complete();
    EXPECT_EQ(document->replacements, 0);
    EXPECT_EQ(document->note, "old line\n");
    // The message names the note shown when the prompt was sent, so the identity has to be kept
    // from sending until completion.
    EXPECT_EQ(model->chatMessages().back().content, reply + "\n\n" + editForAnotherNoteNote("Math.md"));
    EXPECT_FALSE(model->isAiResponding());
  }
  // A reply without an edit says nothing of notes.
  model->send("just talk");
  document->shown = {"/notes/Math.md", 1, "Math.md"};
  stream({"Sure."});
  complete();
  EXPECT_EQ(model->chatMessages().back().content, "Sure.");
}

// Equal paths mean the same note whatever the generation, so 1 against 5 still matches. Without a
// path on either side the generation decides. A path on one side only means different notes, even
// when both generations are 3.
TEST_F(AssistantModelTest, WhichNoteIsShownIsJudgedByPathOrElseByTheLoadThatMadeIt) {
  struct Case {
    NoteIdentity sent, now;
    bool same;
  } cases[] = {
      {{"/a.md", 1, "a.md"}, {"/a.md", 5, "a.md"}, true},  // reloaded from disk
      {{"/a.md", 1, "a.md"}, {"/b.md", 1, "b.md"}, false},
      {{std::nullopt, 3, "Untitled"}, {std::nullopt, 3, "Untitled"}, true},
      {{std::nullopt, 3, "Untitled"}, {std::nullopt, 4, "Untitled"}, false},  // a new untitled note
      {{std::nullopt, 3, "Untitled"}, {"/a.md", 3, "a.md"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.now.sameNote(c.sent), c.same) << c.sent.generation << " " << c.now.generation;
}

TEST_F(AssistantModelTest, BlocksThatMatchNothingAreSaidSo) {
  document->note = "something else\n";
  model->send("change the old line");
  stream({"Here:", kBlocks});
  complete();
  EXPECT_EQ(document->replacements, 0);
  const std::string reply = model->chatMessages().back().content;
  // The two tokens are joined with nothing between them, and the original blocks stay in the
  // stored reply with the explanation after a blank line.
  EXPECT_EQ(reply, "Here:" + kBlocks + "\n\n" + kEditMatchedNothingNote);
  // With the blocks hidden from display, nothing but the explanation is left. The usual
  // placeholder would claim changes that were not made.
  const std::string onlyBlocks = "<<<<\nold line\n====\nnew line\n>>>>";
  EXPECT_EQ(core::displayTextForAssistantMessage(onlyBlocks + "\n\n" + kEditMatchedNothingNote),
            kEditMatchedNothingNote)
      << "no applied-changes placeholder";
}

TEST_F(AssistantModelTest, AFailureIsShownAndSavedButNeverSentBack) {
  model->send("first");
  stream({"part"});
  // This failure comes after a token, so the stored reply holds both. The next requests carry
  // "part" without the error text, while the second reply, which has no token, drops out entirely.
  backend->last().onError({core::AiErrorKind::other, "HTTP Error 500 Internal Server Error: boom"});
  main.drain();
  model->send("second");
  backend->last().onError({core::AiErrorKind::other, "HTTP Error 500 Internal Server Error: boom"});
  main.drain();
  model->send("third");
  const auto& sent = backend->requests.back().messages;
  // What remains is "first", "part", "second" and "third", with two user messages in a row where
  // the failed reply stood.
  ASSERT_EQ(sent.size(), 4u) << "the reply that was nothing but its failure is left out";
  EXPECT_EQ(sent[1].content, "part");
  EXPECT_EQ(sent[2].content, "second");
  EXPECT_EQ(sent[3].content, "third");
  settle();
  // Leaving the error out applies to requests alone: the saved conversation still shows what went
  // wrong.
  EXPECT_NE(backend->saved.at(*model->activeSessionId()).messages[1].content.find("boom"), std::string::npos);
}

TEST_F(AssistantModelTest, AnEditEventReplacesAnUnchangedNoteAndLeavesTheReplyAlone) {
  document->note = "before";
  model->send("edit");
  backend->last().onDocumentEdited("after");
  stream({"ok"});
  // An edit event takes effect at once, before the answer completes. The note still reads
  // "before", as it did at sending, so the replacement is allowed.
  EXPECT_EQ(document->note, "after");
  EXPECT_EQ(model->chatMessages().back().content, "ok");
  EXPECT_TRUE(model->isAiResponding());
}

TEST_F(AssistantModelTest, StopNotesTheReplyAndItsLateEventsNeverReachTheNextAnswer) {
  model->send("first");
  model->stop();
  // With no token received the note stands alone; after "Hello" below it follows a blank line.
  EXPECT_EQ(model->chatMessages().back().content, kStoppedNote);
  EXPECT_FALSE(model->isAiResponding());

  model->send("second");
  // The second answer's callback is kept so that its events can arrive after the third prompt is
  // sent. They must be told apart by the answer they belong to, since the model is responding
  // again by then.
  auto stale = backend->requests[1].callback;
  stream({"Hello"});
  model->stop();
  EXPECT_EQ(model->chatMessages().back().content, std::string("Hello\n\n") + kStoppedNote);

  model->send("third");
  stale->onToken(" late");
  stale->onComplete();
  stream({"fresh"});
  settle();
  EXPECT_EQ(model->chatMessages().back().content, "fresh");
  EXPECT_TRUE(model->isAiResponding()) << "the stale completion ended nothing";
  EXPECT_TRUE(backend->saved.empty()) << "a stopped reply saves nothing";

  const int cancels = backend->cancels;
  const auto before = model->chatMessages();
  complete();
  model->stop();
  EXPECT_GT(backend->cancels, cancels) << "stop cancels the stream even when nothing runs";
  EXPECT_EQ(model->chatMessages().back().content, before.back().content);
}

TEST_F(AssistantModelTest, AStopBeforeTheNoteReachesTheCoreSendsNoRequest) {
  std::vector<std::function<void()>> queued;
  // Holds the request back at the point where the model waits for the core to have the note's
  // text, so that a stop can fall in between. The pointer must be set before the first send.
  struct Holding : testing::FakeDocument {
    std::vector<std::function<void()>>* line;
    void whenCoreHoldsText(std::function<void()> ask) override { line->push_back(std::move(ask)); }
  };
  auto holding = std::make_shared<Holding>();
  holding->line = &queued;
  auto held = AiAssistantModel::create({backend, holding, main, workers});
  held->send("never sent");
  held->stop();
  // The held tasks run after the stop, and each has to notice that its answer is over before it
  // asks the backend for anything.
  for (auto& task : queued) task();
  EXPECT_TRUE(backend->requests.empty());
}

TEST_F(AssistantModelTest, AFailedRequestEndsTheReplyWithTheErrorAndSaves) {
  model->send("hi");
  stream({"part"});
  backend->last().onError({core::AiErrorKind::missingOrInvalidKey, "Set an API key in Settings."});
  main.drain();
  settle();
  EXPECT_EQ(model->chatMessages().back().content, "part\n\n**Error:** Set an API key in Settings.");
  EXPECT_FALSE(model->isAiResponding());
  // A failed answer is saved with its error, whereas a stopped one is not.
  EXPECT_EQ(backend->saved.size(), 1u);
}

TEST_F(AssistantModelTest, TheReplyMovesTheModeOnceTheClosingTagArrives) {
  model->send("plan");
  // The tag is split within the mode name and within the closing tag, as tokens may fall anywhere.
  // The mode is read from the whole reply so far, and a half-received block changes nothing.
  stream({"<switch_mode>exec", "ution</switch"});
  EXPECT_TRUE(model->isPlanningMode());
  stream({"_mode>"});
  EXPECT_FALSE(model->isPlanningMode());
  // A change by hand lasts only until the next token, because the reply is read again from its
  // start and its finished block is found once more.
  model->setPlanningMode(true);
  stream({" more"});
  EXPECT_FALSE(model->isPlanningMode()) << "the reply's block wins again with the next token";
  complete();
  model->send("back");
  EXPECT_FALSE(backend->requests.back().planning) << "the next prompt goes in the mode the reply chose";
  // The mode name counts in capitals too.
  stream({"<switch_mode>PLANNING</switch_mode>"});
  EXPECT_TRUE(model->isPlanningMode());
}

TEST_F(AssistantModelTest, SavingAgainKeepsOneEntryAtTheFront) {
  // The list is filled before the second model is created, so that model starts with a
  // conversation of another id already in its list.
  backend->listed = {{"OTHER", "Other", 5}};
  auto listed = AiAssistantModel::create({backend, document, main, workers});
  listed->send(std::string(31, 'w'));
  stream({"a"});
  backend->last().onComplete();
  main.drain();
  settle();
  listed->send("next");
  backend->last().onComplete();
  main.drain();
  settle();
  // Two saves of one conversation plus the listed one give two entries, not three. The second save
  // replaces the first and keeps the name cut from the first prompt.
  ASSERT_EQ(listed->chatSessions().size(), 2u);
  EXPECT_EQ(listed->chatSessions()[0].id, *listed->activeSessionId());
  EXPECT_EQ(listed->chatSessions()[0].name, std::string(30, 'w') + "...");
  EXPECT_EQ(listed->chatSessions()[1].id, "OTHER");
  EXPECT_EQ(backend->saved.at(*listed->activeSessionId()).messages.size(), 4u);
}

TEST_F(AssistantModelTest, AFailedSaveLeavesTheListAndKeepsTheNewId) {
  backend->failSaves = true;
  model->send("hi");
  complete();
  EXPECT_TRUE(model->chatSessions().empty());
  // The id is given without regard to the outcome of the save, while the list takes in only what
  // was really saved.
  EXPECT_TRUE(model->activeSessionId().has_value());
}

TEST_F(AssistantModelTest, LoadingAChatStopsTheRunningAnswerAndKeepsEachFileToItsOwnMessages) {
  backend->saved["SAVED"] = {"SAVED", "Saved", 1, {{core::Role::user, "old q"}, {core::Role::assistant, "old a"}}};
  model->send("current");
  // Kept so that the old answer can go on sending after the switch; its token and completion must
  // neither change the loaded chat nor save anything into its file.
  auto running = backend->requests.back().callback;
  stream({"streaming"});
  const int cancels = backend->cancels;
  model->loadSession("SAVED");
  EXPECT_GT(backend->cancels, cancels);
  EXPECT_FALSE(model->isAiResponding());
  running->onToken(" into the wrong chat");
  running->onComplete();
  settle();
  ASSERT_EQ(model->chatMessages().size(), 2u);
  EXPECT_EQ(model->activeSessionId(), "SAVED");
  EXPECT_EQ(model->chatMessages()[1].content, "old a");
  EXPECT_EQ(backend->saved.at("SAVED").messages.size(), 2u);

  model->send("follow-up");
  complete();
  const auto& file = backend->saved.at("SAVED").messages;
  // Two loaded messages, the follow-up and its reply, which is empty because no token was
  // streamed, all go into the file that was loaded.
  ASSERT_EQ(file.size(), 4u);
  EXPECT_EQ(file[2].content, "follow-up");
  EXPECT_EQ(backend->saved.size(), 1u) << "the stopped answer's conversation was never saved";
}

TEST_F(AssistantModelTest, NewChatEndsTheReplyAndForgetsTheConversation) {
  model->send("hi");
  // The first answer completes so that the conversation has an id; the second is still running
  // when the new chat begins, so both have to be cleared.
  complete();
  model->send("again");
  model->newChat();
  EXPECT_TRUE(model->chatMessages().empty());
  EXPECT_FALSE(model->activeSessionId().has_value());
  EXPECT_FALSE(model->isAiResponding());
  // An id the backend does not hold leaves the empty chat as it is.
  model->loadSession("MISSING");
  settle();
  EXPECT_TRUE(model->chatMessages().empty());
}

}  // namespace
}  // namespace wren::app
