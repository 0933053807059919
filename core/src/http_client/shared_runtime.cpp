/*
 * Lets blocking callers share one worker thread that drives their transfers. A caller's request
 * becomes a Job, queued under the mutex, and the caller waits on the job's future. The worker
 * moves queued jobs to its own list, polls the loop, and fulfils each promise once the transfer is
 * done. Only the incoming queue is guarded by the mutex; a job that has left it is touched by the
 * worker alone.
 */
#include "http_client/shared_runtime.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include "http_client/transfer_loop.hpp"

namespace wren::http_client {
namespace {

constexpr size_t mebibyte = 1024 * 1024;

std::string size_text(size_t bytes) {
  // 16777216 gives "16 MiB", while 1000 gives "1000 bytes".
  return bytes % mebibyte == 0 ? fmt::format("{} MiB", bytes / mebibyte) : fmt::format("{} bytes", bytes);
}

struct Job {
  Job(Request request, size_t max_body) : pending(std::move(request)), max_body(max_body) {}
  Request pending;
  size_t max_body;
  std::optional<Failure> too_long;
  std::promise<Outcome> result;
  Outcome outcome;
  std::unique_ptr<Transfer> transfer;
};

class SharedRuntime {
 public:
  SharedRuntime() {
    // The members are already built when the constructor body runs, so the thread can use them at
    // once.
    std::thread(&SharedRuntime::run, this).detach();
  }

  std::future<Outcome> submit(Request request, size_t max_body) {
    auto job = std::make_unique<Job>(std::move(request), max_body);
    auto future = job->result.get_future();
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(job));
    }
    // Wakes the loop after the push, so the worker finds the job when it next looks. A wakeup sent
    // between polls ends the next one at once.
    loop_.wakeup();
    return future;
  }

 private:
  void run() {
    std::list<std::unique_ptr<Job>> running;
    for (;;) {
      start_incoming(running);
      // A transfer that was done before it joined the loop is answered here, ahead of the poll.
      for (auto job = running.begin(); job != running.end();) {
        if (!(*job)->transfer->done()) {
          ++job;
          continue;
        }
        finish(**job);
        job = running.erase(job);
      }
      // A submit wakes the poll, so an idle worker may wait long.
      loop_.poll(std::chrono::milliseconds(running.empty() ? 10000 : 200));
    }
  }

  void start_incoming(std::list<std::unique_ptr<Job>>& running) {
    std::deque<std::unique_ptr<Job>> fresh;
    {
      std::lock_guard lock(mutex_);
      fresh.swap(incoming_);
    }
    for (auto& job : fresh) {
      // Moving the unique_ptr into the running list does not move the Job, so the sink may keep
      // this pointer.
      Job* raw = job.get();
      try {
        TransferSinks sinks;
        // Taken now because the request is moved into the transfer below.
        std::string quoted = redacted_url(raw->pending.url);
        sinks.on_body = [raw, quoted](std::string_view bytes) {
          std::string& body = raw->outcome.response.body;
          // The body never grows past max_body, so the subtraction cannot wrap. With a limit of 10
          // and 8 bytes held, 2 more fit and 3 end the transfer.
          if (bytes.size() > raw->max_body - body.size()) {
            raw->too_long = Failure{FailureKind::Other,
                                    fmt::format("the response from {} is longer than {} and was not read",
                                                quoted, size_text(raw->max_body))};
            return false;
          }
          body.append(bytes);
          return true;
        };
        raw->transfer = std::make_unique<Transfer>(std::move(raw->pending), std::move(sinks));
        loop_.add(*raw->transfer);
      } catch (...) {
        // The waiting caller gets the exception from its future, and the worker carries on.
        raw->result.set_exception(std::current_exception());
        continue;
      }
      running.push_back(std::move(job));
    }
  }

  static void finish(Job& job) {
    const Transfer& transfer = *job.transfer;
    // The length message takes precedence over whatever failure the stopped transfer reports.
    job.outcome.failure = job.too_long ? job.too_long : transfer.failure();
    job.outcome.response.status = transfer.status();
    job.outcome.response.headers = transfer.headers();
    job.transfer.reset();
    job.result.set_value(std::move(job.outcome));
  }

  TransferLoop loop_;
  std::mutex mutex_;
  std::deque<std::unique_ptr<Job>> incoming_;
};

SharedRuntime& shared_runtime() {
  // Never destroyed: its worker may still run while the process exits.
  static SharedRuntime* runtime = new SharedRuntime();
  return *runtime;
}

}  // namespace

Outcome perform_shared(Request request, size_t max_body) {
  return shared_runtime().submit(std::move(request), max_body).get();
}

}  // namespace wren::http_client
