// 100,000 provider-shaped events from a loopback server, read by the streaming chat client and
// by `curl -sN` in the same run; then a paced stream for the time from the server's write to
// on_token.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ai/openai_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// Measures the streaming chat client against a loopback server in two ways. The burst gives total
// time, set beside curl reading the same endpoint; the paced stream carries the send time as each
// token's text, so the receiving callback can work out the delay by itself. Server and client
// share one process, which is what lets both ends use the same steady clock.
constexpr int event_count = 100000;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// "/burst" sends every event at once; "/paced" one stamped event per millisecond.
class Provider {
 public:
  // The port is bound before the thread starts, so port_ is set before url() can be called. The
  // wait keeps a first request from arriving before the server is running.
  Provider() {
    server_.Post("/burst", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/event-stream", [](size_t, httplib::DataSink& sink) {
        std::string event = "data: {\"id\":\"c\",\"choices\":[{\"index\":0,\"delta\":{\"content\":"
                            "\"token \"},\"finish_reason\":null}]}\n\n";
        for (int i = 0; i < event_count; ++i) sink.write(event.data(), event.size());
        std::string done = "data: [DONE]\n\n";
        sink.write(done.data(), done.size());
        sink.done();
        return true;
      });
    });
    server_.Post("/paced", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/event-stream", [](size_t, httplib::DataSink& sink) {
        for (int i = 0; i < 2000; ++i) {
          // The stamp is taken before the write, so the measured delay includes sending, parsing
          // and the callback.
          std::string event = "data: {\"choices\":[{\"delta\":{\"content\":\"" +
                              std::to_string(now_ns()) + "\"}}]}\n\n";
          sink.write(event.data(), event.size());
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sink.done();
        return true;
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes listen_after_bind() return; without it join() would wait forever, and destroying
  // a joinable thread would end the process.
  ~Provider() {
    server_.stop();
    thread_.join();
  }
  std::string url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class Counting : public wren::ai::AiStreamCallback {
 public:
  // Only a stamped stream may be parsed as a number: the burst's "token " would make std::stoll
  // throw. The difference is in nanoseconds, so 250,000 becomes 0.25 ms.
  void on_token(std::string token) override {
    ++tokens;
    if (stamped) latencies.push_back(static_cast<double>(now_ns() - std::stoll(token)) / 1e6);
  }
  void on_document_edited(std::string) override {}
  void on_complete() override {}
  void on_error(wren::ai::AiStreamError error) override { failure = error.message; }

  bool stamped = false;
  long tokens = 0;
  std::vector<double> latencies;
  std::string failure;
};

// The flag stays false and the counter stays at the 1 passed beside it, as nothing else holds
// either pointer.
wren::ai::StreamCancellation never_cancelled() {
  return {std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<uint64_t>>(1),
          1};
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_StreamAgainstCurl(benchmark::State& state) {
  Provider provider;
  for (auto _ : state) {
    auto callback = std::make_shared<Counting>();
    auto start = Clock::now();
    wren::ai::openai_client::stream_chat_completion({{wren::chat_history::Role::User, "go"}},
                                                    provider.url("/burst"), "m", std::nullopt,
                                                    callback, never_cancelled());
    double client = seconds_since(start);
    // A short count means the stream was cut or misread, which would make its time meaningless.
    if (callback->tokens != event_count) state.SkipWithError(callback->failure.c_str());

    // -N turns off curl's output buffering. The timing also covers starting a shell and the curl
    // process, not the transfer alone.
    std::string command = "curl -sN -o /dev/null -X POST -H 'Content-Type: application/json' "
                          "--data '{}' " + provider.url("/burst");
    start = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    double curl = seconds_since(start);

    auto paced = std::make_shared<Counting>();
    paced->stamped = true;
    wren::ai::openai_client::stream_chat_completion({{wren::chat_history::Role::User, "go"}},
                                                    provider.url("/paced"), "m", std::nullopt,
                                                    paced, never_cancelled());
    // The percentiles are read by index, so the samples must be in order. With all 2,000, p99 is
    // index 1980, leaving 19 slower ones, and p50 is index 1000. With none, -1 is reported.
    std::sort(paced->latencies.begin(), paced->latencies.end());
    double p99 = paced->latencies.empty()
                     ? -1
                     : paced->latencies[paced->latencies.size() * 99 / 100];
    state.counters["client_s"] = client;
    state.counters["curl_s"] = curl;
    state.counters["client_over_curl"] = client / curl;
    state.counters["token_p99_ms"] = p99;
    state.counters["token_p50_ms"] =
        paced->latencies.empty() ? -1 : paced->latencies[paced->latencies.size() / 2];
  }
}
// One iteration is fixed because the counters are assigned, not summed, and each pass includes a
// paced stream of at least two seconds.
BENCHMARK(BM_StreamAgainstCurl)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
