// The assistant panel in a real window under Xvfb (run through scripts/gui-test): each token of
// an answer of 2,000 tokens, from the moment the loopback provider writes it until the chat
// page's DOM holds it (p50, p99, slowest), with the provider writing at its own pace on its own
// thread; and a saved conversation of 200 messages, from choosing it until all its bubbles are
// in the page (median and slowest of 10). A token's two ends are stamped on the wall clock on
// each side: the provider's thread just before the write, the page in a mutation observer (the
// page's clock ticks in whole milliseconds). Between them: when the model has the token and the
// panel has handed it on, and when the page's update function begins.
#include <httplib.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "assistant/ai_assistant_model.hpp"
#include "assistant/gtk/chat_web_view.hpp"
#include "support/text_trim.hpp"
#include "webkit_support.hpp"
#include "window_bench_support.hpp"

namespace {

using namespace std::chrono_literals;
using wren::bench::Clock;

// Wall-clock milliseconds (CLOCK_REALTIME). The page reads the same clock as
// performance.timeOrigin + performance.now(), so a stamp taken here and one taken in the web
// process compare directly; the bench checks the two agree before it trusts them.
double wallMillis() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A provider that, once told to go, writes an answer of `kTokens` tokens " w0", " w1", … on its own
// thread at a fixed pace, as a real one does, whatever the window is doing; it stamps each write.
class PacedProvider {
 public:
  static constexpr int kTokens = 2000;

  PacedProvider() {
    server_.Post("/v1/chat/completions", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/event-stream", [this](size_t, httplib::DataSink& sink) {
        std::unique_lock held(mutex_);
        wake_.wait(held, [&] { return interval_.has_value() || closing_; });
        if (closing_) return false;
        const auto interval = *interval_;
        interval_.reset();
        held.unlock();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTokens; ++i) {
          std::this_thread::sleep_until(start + i * interval);
          const std::string event =
              "data: {\"choices\":[{\"delta\":{\"content\":\" w" + std::to_string(i) + "\"}}]}\n\n";
          const double at = wallMillis();
          if (!sink.write(event.data(), event.size())) return false;
          std::lock_guard stamp(mutex_);
          written_[static_cast<size_t>(i)] = at;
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
  ~PacedProvider() {
    {
      std::lock_guard held(mutex_);
      closing_ = true;
      wake_.notify_all();
    }
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions"; }
  void go(std::chrono::microseconds interval) {
    std::lock_guard held(mutex_);
    written_.assign(kTokens, 0);
    interval_ = interval;
    wake_.notify_all();
  }
  std::vector<double> written() {
    std::lock_guard held(mutex_);
    return written_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::chrono::microseconds> interval_;
  std::vector<double> written_;
  bool closing_ = false;
};

// Turns the main loop as the app does, blocked in poll until something is due; a light timer wakes
// it to look at `done` again.
bool runLoopUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool reached = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      reached = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return reached;
}

// Put into the chat page once the reply's placeholder shows: a mutation observer stamps each token
// the moment the reply's bubble ends with it (and every earlier token not yet seen, which arrived
// in the same patch), the next animation frame stamps them again, and the page's update function
// is wrapped to stamp the tokens each call brings as it begins, to time each call and to count
// the calls.
constexpr const char* kPageProbe = R"JS((function () {
  var probe = window.__wrenBench = { begun: [], dom: [], frame: [], calls: [], seen: -1 };
  var transcript = document.getElementById('transcript');
  function now() { return performance.timeOrigin + performance.now(); }
  function lastIndex() {
    var bubbles = transcript.querySelectorAll('.bubble');
    var text = bubbles.length ? bubbles[bubbles.length - 1].textContent : '';
    var match = /w(\d+)\s*$/.exec(text);
    return match ? parseInt(match[1], 10) : -1;
  }
  new MutationObserver(function () {
    var last = lastIndex();
    if (last <= probe.seen) return;
    var at = now(), first = probe.seen + 1;
    for (var k = first; k <= last; k++) probe.dom[k] = at;
    probe.seen = last;
    requestAnimationFrame(function () {
      var shown = now();
      for (var k = first; k <= last; k++) probe.frame[k] = shown;
    });
  }).observe(transcript, { childList: true, subtree: true, characterData: true });
  var update = window.wrenUpdateMessage, begun = -1;
  window.wrenUpdateMessage = function (message) {
    var start = now();
    var match = /w(\d+)\s*<\/p>\s*$/.exec(message.bodyHtml || '');
    var last = match ? parseInt(match[1], 10) : -1;
    for (var k = begun + 1; k <= last; k++) probe.begun[k] = start;
    if (last > begun) begun = last;
    update.apply(this, arguments);
    probe.calls.push(now() - start);
  };
  return 'ok';
})())JS";

// "1.5,,3" → {1.5, 0, 3}: the page's stamps, an empty place for a token it never stamped.
std::vector<double> numbers(const std::string& commaSeparated) {
  std::vector<double> out;
  for (size_t from = 0; from <= commaSeparated.size();) {
    const size_t comma = std::min(commaSeparated.find(',', from), commaSeparated.size());
    out.push_back(std::strtod(commaSeparated.substr(from, comma - from).c_str(), nullptr));
    from = comma + 1;
  }
  return out;
}

std::string lastBubbleText(WebKitWebView* chat) {
  return wren::app::testing::evaluateToText(
             chat, "(function () { var b = document.querySelectorAll('.bubble');"
                   " return b.length ? b[b.length - 1].textContent.trim() : ''; })()")
      .value_or("");
}

void percentiles(const char* what, std::vector<double> samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))]; };
  std::printf("%-44s p50 %6.2f ms   p99 %6.2f ms   slowest %6.2f ms   (%zu samples)\n", what, at(0.5), at(0.99),
              samples.back(), samples.size());
}

// One answer streamed at `interval` per token; false when it never showed in full.
bool streamAnswer(wren::app::AiAssistantModel& assistant, PacedProvider& provider, std::chrono::microseconds interval) {
  using namespace wren::app;
  using namespace std::chrono_literals;
  assistant.send("Write a long answer.");
  WebKitWebView* chat = nullptr;
  const bool placeholder = runLoopUntil(
      [&] {
        chat = ChatWebView::latest();
        return chat && testing::evaluateToText(chat, "document.querySelector('.bubble.typing') ? 'yes' : ''") == "yes";
      },
      60s);
  if (!placeholder) {
    std::printf("the reply's placeholder never showed\n");
    return false;
  }
  if (const auto probed = testing::evaluateToText(chat, kPageProbe); probed != "ok") {
    std::printf("the page probe did not start: %s\n", probed.value_or("(failed)").c_str());
    return false;
  }

  // The two clocks: a page stamp must fall between the host's stamps around it.
  const double before = wallMillis();
  const double page = std::strtod(
      testing::evaluateToText(chat, "String(performance.timeOrigin + performance.now())").value_or("0").c_str(), nullptr);
  const double after = wallMillis();
  std::printf("clock check: page stamp %+.2f ms after the host's, %.2f ms before its next (round trip %.2f ms)\n",
              page - before, after - page, after - before);

  std::vector<double> modelHas(PacedProvider::kTokens, 0);
  int modelSeen = -1;
  // Connected after the panel, so it runs once the panel has handed the change to the chat page.
  auto stamp = assistant.changed.connect([&] {
    const auto& messages = assistant.chatMessages();
    if (messages.empty()) return;
    const std::string& content = messages.back().content;
    const size_t w = content.rfind('w');
    if (w == std::string::npos) return;
    const int last = std::atoi(content.c_str() + w + 1);
    if (last <= modelSeen) return;
    const double at = wallMillis();
    for (int k = modelSeen + 1; k <= last && k < PacedProvider::kTokens; ++k) modelHas[static_cast<size_t>(k)] = at;
    modelSeen = last;
  });
  provider.go(interval);
  std::string expected;
  for (int i = 0; i < PacedProvider::kTokens; ++i) expected += (i ? " w" : "w") + std::to_string(i);
  const bool finished = runLoopUntil([&] { return !assistant.isAiResponding(); }, 120s) &&
                        testing::spinUntil([&] { return lastBubbleText(chat) == expected; }, 60s);
  stamp.disconnect();
  if (!finished || wren::app::trimWhitespace(assistant.chatMessages().back().content) != expected) {
    std::printf("the answer did not arrive in full and in order\n");
    return false;
  }

  const std::vector<double> written = provider.written();
  const std::vector<double> dom = numbers(testing::evaluateToText(chat, "window.__wrenBench.dom.join(',')").value_or(""));
  const std::vector<double> frame =
      numbers(testing::evaluateToText(chat, "window.__wrenBench.frame.join(',')").value_or(""));
  const std::vector<double> begun =
      numbers(testing::evaluateToText(chat, "window.__wrenBench.begun.join(',')").value_or(""));
  const std::vector<double> calls =
      numbers(testing::evaluateToText(chat, "window.__wrenBench.calls.join(',')").value_or(""));
  std::vector<double> toModel, hostToPage, toDom, toFrame;
  for (size_t i = 0; i < written.size(); ++i) {
    if (modelHas[i] > 0) toModel.push_back(modelHas[i] - written[i]);
    if (modelHas[i] > 0 && i < begun.size() && begun[i] > 0) hostToPage.push_back(begun[i] - modelHas[i]);
    if (i < dom.size() && dom[i] > 0) toDom.push_back(dom[i] - written[i]);
    if (i < frame.size() && frame[i] > 0) toFrame.push_back(frame[i] - written[i]);
  }
  if (toDom.size() != written.size()) {
    std::printf("only %zu of %zu tokens were stamped in the page\n", toDom.size(), written.size());
    return false;
  }
  std::printf("-- %d tokens, one every %.1f ms: %zu page updates\n", PacedProvider::kTokens,
              static_cast<double>(interval.count()) / 1000.0, calls.size());
  percentiles("token from the provider to the model + panel", toModel);
  percentiles("then until the page begins its update", hostToPage);
  percentiles("token from the provider to the chat DOM", toDom);
  percentiles("token from the provider to the next frame", toFrame);
  percentiles("one page update call, inside the page", calls);
  return true;
}

}  // namespace

int main() {
  using namespace wren::app;
  namespace core = wrenfold_core;
  wren::bench::WindowBench bench("com.wrenfold.bench.assistant");
  PacedProvider provider;
  auto prefs = bench.model->core()->getPreferences();
  prefs.aiConfig = {"quenlo", provider.url(), "bench-model", std::nullopt};
  bench.model->core()->savePreferences(prefs);
  const std::string note = (bench.root / "notes" / "Note.md").string();
  std::ofstream(note) << "# Note\n";
  auto window = bench.openWindow(note);
  if (!window) {
    std::printf("the window's editor never became ready\n");
    return 1;
  }
  window->activate_action("win.toggle-assistant");
  AiAssistantModel& assistant = *window->parts().find<AiAssistantModel>();

  // The figure of the goal at about 60 tokens a second, then a burst at 500 a second.
  for (const auto interval : {16000us, 2000us}) {
    if (!streamAnswer(assistant, provider, interval)) return 1;
  }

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
    if (!shown) {
      std::printf("the saved chat never showed in full\n");
      return 1;
    }
    opened.push_back(wren::bench::millisSince(start));
  }
  wren::bench::report("saved chat of 200 messages opened", opened);
  window.reset();
  testing::spinFor(100ms);
  return 0;
}
