/*
 * Gathers a GIO stream in chunks, each read's callback starting the next, until the end, a failure
 * or more bytes than the limit. One heap-allocated `Reading` carries the state along, and
 * finishReading frees it.
 */
#include "image_paste/gtk/bounded_read.hpp"

namespace wren::app {

namespace {

constexpr gsize kChunk = 64 * 1024;

struct Reading {
  GInputStream* stream;
  size_t limit;
  std::string bytes;
  std::function<void(std::optional<std::string>)> done;
};

// The callback is moved out before the delete and called last, when it can no longer depend on the
// reading.
void finishReading(Reading* reading, std::optional<std::string> result) {
  g_input_stream_close_async(reading->stream, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
  auto done = std::move(reading->done);
  g_object_unref(reading->stream);
  delete reading;
  done(std::move(result));
}

void readNext(Reading* reading);

void chunkRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto* reading = static_cast<Reading*>(data);
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, nullptr);
  if (!chunk) return finishReading(reading, std::nullopt);
  gsize size = 0;
  const auto* start = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  reading->bytes.append(start, size);
  g_bytes_unref(chunk);
  // An empty chunk is the end of the stream. With a limit of 100000, full chunks give 65536 and
  // then 131072 bytes, and reading stops with the surplus included.
  if (size == 0 || reading->bytes.size() > reading->limit) {
    std::string bytes = std::move(reading->bytes);
    return finishReading(reading, std::move(bytes));
  }
  readNext(reading);
}

void readNext(Reading* reading) {
  g_input_stream_read_bytes_async(reading->stream, kChunk, G_PRIORITY_DEFAULT, nullptr, chunkRead, reading);
}

}  // namespace

void readAtMost(GInputStream* stream, size_t limit, std::function<void(std::optional<std::string>)> done) {
  readNext(new Reading{G_INPUT_STREAM(g_object_ref(stream)), limit, {}, std::move(done)});
}

}  // namespace wren::app
