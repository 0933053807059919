// DocumentSession through the bindings against the real core: state, errors the core declares,
// claims between sessions and the lifetime of proxies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "support.hpp"
#include "temp_dir.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wrenfold_core {
namespace {

using wren::testing::TempDir;

// Runs sessions made by a real WrenCore against files in temporary directories, one for the core's
// data and one for notes. The tests follow a document through opening, editing and saving, and
// check that a file held by one session is refused to another until the holder moves on or its
// last proxy goes. Further tests go beneath the proxies with a malformed argument, or use proxies
// that have no core object at all.
class DocumentSessionTest : public ::testing::Test {
 protected:
  TempDir appData;
  TempDir notes;
  // Declared after the directories, so it is destroyed before them.
  std::shared_ptr<WrenCore> core = std::make_shared<WrenCore>(appData.str());
};

TEST_F(DocumentSessionTest, NewSessionHoldsAnEmptyUntitledMarkdownDocument) {
  auto session = core->newSession();
  const DocumentState state = session->getDocumentState();
  EXPECT_EQ(state, (DocumentState{"", std::nullopt, false, DocumentKind::markdown}));
  EXPECT_EQ(session->getDocumentKind(), DocumentKind::markdown);
}

TEST_F(DocumentSessionTest, SetContentMarksTheDocumentDirtyAndKeepsNonAsciiText) {
  auto session = core->newSession();
  // The new document is already empty, so this shows that the call itself sets the flag, even when
  // the text stays the same.
  session->setContent("");
  EXPECT_TRUE(session->getDocumentState().isDirty);
  session->setContent("Grüße, 世界 🐦");
  EXPECT_EQ(session->getDocumentState().content, "Grüße, 世界 🐦");
}

TEST_F(DocumentSessionTest, IllFormedTextIsRepairedOnTheWayIn) {
  auto session = core->newSession();
  // C3 needs a continuation byte and "(" is none, so C3 alone is replaced and "(" survives; FF is
  // replaced as well. The "(" also ends the hex escape, which would otherwise swallow the
  // following "b" as a digit.
  session->setContent("a\xC3(b\xFF");
  EXPECT_EQ(session->getDocumentState().content, "a\xEF\xBF\xBD(b\xEF\xBF\xBD");
}

TEST_F(DocumentSessionTest, SaveAfterAnOutsideWriteRaisesFileChangedOnDisk) {
  const std::string path = notes.write("note.md", "first");
  auto session = core->newSession();
  session->openFile(path);
  session->setContent("mine");
  // The temporary stream closes at the end of this statement, so the new bytes are in the file
  // before the save.
  std::ofstream(path, std::ios::trunc) << "theirs";
  try {
    session->saveFile();
    FAIL() << "the save went through";
  } catch (const WrenError& error) {
    // Null when the error holds another case, hence the assertion before the path is read.
    const auto* changed = std::get_if<WrenError::FileChangedOnDisk>(&error.value());
    ASSERT_NE(changed, nullptr) << error.what();
    EXPECT_EQ(changed->path, path);
  }
  EXPECT_EQ(wren::testing::read_all(path), "theirs");
}

TEST_F(DocumentSessionTest, AFileAnotherSessionHoldsRaisesAlreadyOpenWithItsId) {
  const std::string path = notes.write("held.md", "text");
  auto first = core->newSession();
  first->openFile(path);
  auto second = core->newSession();
  try {
    second->openFile(path);
    FAIL() << "the second session opened a held file";
  } catch (const WrenError& error) {
    EXPECT_EQ(error.value(), WrenError::Value(WrenError::AlreadyOpen{first->id()}));
  }
  // Starting a new document gives up the first session's claim on the file.
  first->newFile();
  EXPECT_NO_THROW(second->openFile(path));
}

TEST_F(DocumentSessionTest, ReleasingTheLastProxyAfterManyCallsLetsAnotherSessionOpenTheFile) {
  const std::string path = notes.write("busy.md", "text");
  auto holder = core->newSession();
  holder->openFile(path);
  // Mixes calls that succeed with calls that throw. If either kind kept a reference to the
  // session, it would outlive the reset below and the file would stay held.
  for (int i = 0; i < 50; ++i) {
    holder->setContent("edit " + std::to_string(i));
    EXPECT_THROW(holder->getGitContentAtCommit("not-a-commit"), WrenError);
  }
  auto other = core->newSession();
  EXPECT_THROW(other->openFile(path), WrenError);
  holder.reset();
  EXPECT_NO_THROW(other->openFile(path));
  // The fifty edits were not saved, so the file still has its first text.
  EXPECT_EQ(other->getDocumentState().content, "text");
}

TEST_F(DocumentSessionTest, EightThreadsShareOneSession) {
  auto session = core->newSession();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The session is captured by value, so each thread shares ownership of the proxy; t is copied
    // because the loop changes it.
    threads.emplace_back([session, t] {
      for (int i = 0; i < 200; ++i) {
        session->setContent("thread " + std::to_string(t));
        const auto state = session->getDocumentState();
        // Another thread may write between the set and the get, so only the common prefix can be
        // expected, not this thread's number. Searching backwards from position 0 makes rfind a
        // starts-with test.
        EXPECT_EQ(state.content.rfind("thread ", 0), 0u);
        EXPECT_NE(session->id(), 0u);
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

TEST_F(DocumentSessionTest, AnArgumentTheCoreCannotReadComesBackAsCorePanic) {
  // Preferences cut short after their first byte, as no caller of the bindings can write them.
  try {
    runtime::callCoreWithError(&throwWrenError, [&](CallStatus* status) {
      // The call gets a cloned handle, so the proxy keeps its own.
      const uint64_t receiver = core->cloneHandle();
      return wrenfold_core_fn_method_wrencore_save_preferences(receiver, testing::coreBufferOf("01"), status);
    });
    FAIL() << "the core read the cut preferences";
  } catch (const BindingInternalError& error) {
    EXPECT_EQ(error.which(), BindingInternalError::Case::corePanic);
    EXPECT_EQ(std::string(error.what()).rfind("Failed to convert arg 'prefs':\n", 0), 0u) << error.what();
    // Something must follow the prefix: the reason the conversion failed.
    EXPECT_GT(std::string(error.what()).size(), std::string("Failed to convert arg 'prefs':\n").size());
  }
}

TEST(ProxyLifetimeTest, ANoHandleProxyReleasesWithoutACoreCall) {
  // A handle of 0 would be refused by the core's free; reaching the end unharmed shows none.
  auto session = std::make_shared<DocumentSession>(NoHandle{});
  session.reset();
  // Lives on the stack, so its destructor runs after SUCCEED, when the body ends.
  WrenCore core{NoHandle{}};
  SUCCEED();
}

TEST(ProxyLifetimeDeathTest, AMethodOnANoHandleProxyStopsNamingItsClass) {
  DocumentSession session{NoHandle{}};
  EXPECT_DEATH(session.id(), ::testing::HasSubstr("DocumentSession was made without a core object"));
}

}  // namespace
}  // namespace wrenfold_core
