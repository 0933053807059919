// The assistant panel in a real window under Xvfb (run through scripts/gui-test): each token of
// an answer of 2,000 tokens, from the moment the loopback provider writes it until the chat
// page's DOM shows it (p50, p99, slowest); and a saved conversation of 200 messages, from
// choosing it until all its bubbles are in the page (median and slowest of 10).
#include <httplib.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "assistant/assistant_model.hpp"
#include "pages/gtk/chat_web_view.hpp"
#include "webkit_support.hpp"
#include "window_bench_support.hpp"

namespace {

using namespace std::chrono_literals;
using wren::bench::Clock;

// A provider that writes the next token only when the bench asks for it.
class GatedProvider {
 public:
  GatedProvider() {
    server_.Post("/v1/chat/completions", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/event-stream", [this](size_t, httplib::DataSink& sink) {
        for (;;) {
          std::unique_lock held(mutex_);
          wake_.wait(held, [&] { return !queued_.empty() || finished_; });
          if (queued_.empty()) break;
          const std::string event = "data: {\"choices\":[{\"delta\":{\"content\":\"" + queued_.front() + "\"}}]}\n\n";
          queued_.erase(queued_.begin());
          held.unlock();
          if (!sink.write(event.data(), event.size())) return false;
        }
        const std::string done = "data: [DONE]\n\n";
        sink.write(done.data(), done.size());
        sink.done();
        return true;
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~GatedProvider() {
    finish();
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions"; }
  void send(const std::string& token) {
    std::lock_guard held(mutex_);
    queued_.push_back(token);
    wake_.notify_all();
  }
  void finish() {
    std::lock_guard held(mutex_);
    finished_ = true;
    wake_.notify_all();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::string> queued_;
  bool finished_ = false;
};

std::string lastBubbleEnd(WebKitWebView* chat) {
  return wren::app::testing::evaluateToText(
             chat, "(function () { var b = document.querySelectorAll('.bubble'); if (!b.length) return '';"
                   " var t = b[b.length - 1].textContent.trim(); return t.slice(-12); })()")
      .value_or("");
}

void percentiles(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))]; };
  std::printf("%-44s p50 %6.2f ms   p99 %6.2f ms   slowest %6.2f ms   (%zu samples)\n", what, at(0.5), at(0.99),
              samples.back(), samples.size());
}

}  // namespace

int main() {
  using namespace wren::app;
  namespace core = wrenfold_core;
  wren::bench::WindowBench bench("com.wrenfold.bench.assistant");
  GatedProvider provider;
  auto prefs = bench.model->core()->getPreferences();
  prefs.aiConfig = {"quenlo", provider.url(), "bench-model", std::nullopt};
  bench.model->core()->savePreferences(prefs);
  const std::string note = (bench.root / "notes" / "Note.md").string();
  std::ofstream(note) << "# Note\n";
  auto window = bench.openWindow(note);
  if (!window) return 1;
  window->activate_action("win.toggle-assistant");
  AiAssistantModel& assistant = *window->assistant();

  // Tokens: each written alone, then waited for in the page.
  assistant.send("Write a long answer.");
  constexpr int kTokens = 2000;
  std::vector<double> tokens, reachedModel;
  for (int i = 0; i < kTokens; ++i) {
    const std::string token = " w" + std::to_string(i);
    const auto start = Clock::now();
    provider.send(token);
    // Where the time goes: the model has the token (core, network, main queue), then the page.
    if (!testing::spinUntil([&] { return assistant.chatMessages().back().content.ends_with(token); }, 60s)) return 1;
    if (i >= 5) reachedModel.push_back(wren::bench::millisSince(start));
    const bool shown = testing::spinUntil(
        [&] {
          WebKitWebView* chat = ChatWebView::latest();
          return chat && lastBubbleEnd(chat).ends_with(token.substr(1));
        },
        60s);
    if (!shown) {
      std::printf("token %d never reached the page\n", i);
      return 1;
    }
    // The first tokens wait for the page that the new message rebuilt: not a token's cost.
    if (i >= 5) tokens.push_back(wren::bench::millisSince(start));
  }
  provider.finish();
  if (!testing::spinUntil([&] { return !assistant.isAiResponding(); }, 60s)) return 1;
  percentiles("token from the provider to the model", reachedModel);
  percentiles("token from the provider to the chat DOM", tokens);

  // A saved conversation of 200 messages, opened from the session menu's action.
  core::ChatSession big{"BENCH-200", "Bench", 0, {}};
  for (int i = 0; i < 200; ++i) {
    big.messages.push_back({i % 2 ? core::Role::assistant : core::Role::user,
                            "Message " + std::to_string(i) + " with **some** Markdown, `code` and a list:\n\n- one\n- two\n"});
  }
  bench.model->core()->saveChatSession(big);
  std::vector<double> opened;
  for (int run = 0; run < 10; ++run) {
    assistant.newChat();
    testing::spinFor(100ms);
    const auto start = Clock::now();
    assistant.loadSession("BENCH-200");
    const bool shown = testing::spinUntil(
        [&] {
          WebKitWebView* chat = ChatWebView::latest();
          return assistant.chatMessages().size() == 200 && chat &&
                 testing::evaluateToText(chat, "String(document.querySelectorAll('.message-container').length)") ==
                     "200";
        },
        60s);
    if (!shown) return 1;
    opened.push_back(wren::bench::millisSince(start));
  }
  wren::bench::report("saved chat of 200 messages opened", opened);
  window.reset();
  testing::spinFor(100ms);
  return 0;
}
