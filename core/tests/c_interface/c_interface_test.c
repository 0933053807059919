/* The interface as a C front end sees it: only wrenfold_core.h, plain C, every buffer released.
 * Run under AddressSanitizer with leak checks, a buffer left unreleased fails the run. */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "wrenfold_core.h"

/* Failed checks add up here and the run goes on; main turns a non-zero count into a failing exit
   code. */
static int failures = 0;

/* The do-while wrapper makes the macro a single statement, usable after an if without braces. A
   failure does not return, so code after a CHECK still runs, and any check that reads memory has
   to repeat its own length test. */
#define CHECK(cond)                                                       \
  do {                                                                    \
    if (!(cond)) {                                                        \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

/* A status starts as code 0 with an empty error buffer. It has to be in this state again before
   reuse after an error, which expect_status takes care of. */
static CallStatus fresh_status(void) {
  CallStatus status;
  status.code = 0;
  status.error_buf.capacity = 0;
  status.error_buf.len = 0;
  status.error_buf.data = NULL;
  return status;
}

/* Copies caller memory into a buffer made by the core. The result must either be passed to a core
   call, which takes it over, or go to release. The length is narrowed to 32 bits signed, so len
   must stay below 2^31. A local status keeps the caller's status untouched. */
static CoreBuffer bytes_buffer(const void* data, size_t len) {
  CallStatus status = fresh_status();
  CallerBytes bytes;
  bytes.len = (int32_t)len;
  bytes.data = (const uint8_t*)data;
  CoreBuffer buffer = ffi_wrenfold_core_buffer_from_bytes(bytes, &status);
  CHECK(status.code == 0);
  return buffer;
}

/* The terminating zero is not part of the buffer; the length alone marks the end. */
static CoreBuffer text(const char* value) { return bytes_buffer(value, strlen(value)); }

static void release(CoreBuffer buffer) {
  CallStatus status = fresh_status();
  ffi_wrenfold_core_buffer_free(buffer, &status);
  CHECK(status.code == 0);
}

/* An empty buffer may have null data, so the zero-length test comes before memcmp, which must not
   be given a null pointer. */
static int buffer_equals(CoreBuffer buffer, const void* expected, size_t len) {
  return buffer.len == len && (len == 0 || memcmp(buffer.data, expected, len) == 0);
}

/* Checks the status holds `code` with exactly these bytes, then releases its buffer. */
static void expect_status(CallStatus* status, int8_t code, const void* bytes, size_t len) {
  CHECK(status->code == code);
  /* On a mismatch the carried bytes are printed with their length as the limit, since they have no
     terminator. */
  if (!buffer_equals(status->error_buf, bytes, len)) {
    fprintf(stderr, "  status %d carried %.*s\n", status->code, (int)status->error_buf.len,
            (const char*)status->error_buf.data);
    ++failures;
  }
  /* The buffer is freed before the status is reset. Without the reset the caller's status would
     keep a pointer to freed memory and an old error code. */
  release(status->error_buf);
  *status = fresh_status();
}

/* Code 2 carries bare message text. Code 1, the declared errors, carries a variant number followed
   by that variant's fields, so those tests build their expected bytes by hand. */
static void expect_message(CallStatus* status, const char* message) {
  expect_status(status, 2, message, strlen(message));
}

/* Numbers cross the interface with the high byte first: 7 becomes 00 00 00 07. */
static void put_u32(uint8_t* out, uint32_t value) {
  out[0] = (uint8_t)(value >> 24);
  out[1] = (uint8_t)(value >> 16);
  out[2] = (uint8_t)(value >> 8);
  out[3] = (uint8_t)value;
}

static void put_u64(uint8_t* out, uint64_t value) {
  put_u32(out, (uint32_t)(value >> 32));
  put_u32(out + 4, (uint32_t)value);
}

/* Returns NULL if the file cannot be opened; otherwise the caller frees the result. At most 65536
   bytes are read and no terminator is added, so use the length. */
static char* read_file(const char* path, size_t* len) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  char* data = malloc(1 << 16);
  *len = fread(data, 1, 1 << 16, file);
  fclose(file);
  return data;
}

static void write_file(const char* path, const char* content) {
  FILE* file = fopen(path, "wb");
  fputs(content, file);
  fclose(file);
}

/* The handle is cloned for the call because a method uses up the handle it is given. The caller's
   own handle stays valid and still needs its one free. Calls throughout these tests follow the
   same pattern. */
static uint64_t session_id(uint64_t session) {
  CallStatus status = fresh_status();
  uint64_t id = wrenfold_core_fn_method_documentsession_id(
      wrenfold_core_fn_clone_documentsession(session, &status), &status);
  CHECK(status.code == 0);
  return id;
}

/* Shows that a file belongs to one session at a time. The second session is turned away while the
   first is alive, and the same open succeeds after the first is freed. */
static void two_sessions_and_one_file(uint64_t core, const char* dir) {
  CallStatus status = fresh_status();
  char note[512];
  snprintf(note, sizeof note, "%s/note.md", dir);
  write_file(note, "# Note\n");

  uint64_t first = wrenfold_core_fn_method_wrencore_new_session(
      wrenfold_core_fn_clone_wrencore(core, &status), &status);
  uint64_t second = wrenfold_core_fn_method_wrencore_new_session(
      wrenfold_core_fn_clone_wrencore(core, &status), &status);
  CHECK(status.code == 0 && first != 0 && second != 0 && first != second);
  uint64_t first_id = session_id(first);
  CHECK(first_id != session_id(second));

  wrenfold_core_fn_method_documentsession_open_file(
      wrenfold_core_fn_clone_documentsession(first, &status), text(note), &status);
  CHECK(status.code == 0);

  /* The second session is refused with the first one's id, as a declared error... */
  uint8_t already_open[12];
  /* The declared error is 12 bytes: variant 7 in four bytes, then the owning session's id in
     eight. For id 5 that would be 00 00 00 07 followed by seven zero bytes and 05. */
  put_u32(already_open, 7);
  put_u64(already_open + 4, first_id);
  wrenfold_core_fn_method_documentsession_open_file(
      wrenfold_core_fn_clone_documentsession(second, &status), text(note), &status);
  expect_status(&status, 1, already_open, sizeof already_open);

  /* ...and the core's claim question answers the same. */
  uint8_t claim[12];
  /* The claim is an ordinary result, not an error, so the status stays 0 and the number 2 belongs
     to the answer's own set of variants. */
  put_u32(claim, 2);
  put_u64(claim + 4, first_id);
  CoreBuffer answer = wrenfold_core_fn_method_wrencore_claim_document(
      wrenfold_core_fn_clone_wrencore(core, &status), text(note),
      wrenfold_core_fn_clone_documentsession(second, &status), &status);
  CHECK(status.code == 0 && buffer_equals(answer, claim, sizeof claim));
  release(answer);

  /* Once the first session is gone, the file is free to claim. */
  wrenfold_core_fn_free_documentsession(first, &status);
  CHECK(status.code == 0);
  wrenfold_core_fn_method_documentsession_open_file(
      wrenfold_core_fn_clone_documentsession(second, &status), text(note), &status);
  CHECK(status.code == 0);
  wrenfold_core_fn_free_documentsession(second, &status);
  CHECK(status.code == 0);
}

/* Depends on no other step creating missing.md in the shared directory. */
static void missing_file_is_an_io_error(uint64_t core, const char* dir) {
  CallStatus status = fresh_status();
  char missing[512];
  snprintf(missing, sizeof missing, "%s/missing.md", dir);
  const char* message = "No such file or directory (os error 2)";
  uint8_t expected[64];
  /* Variant 1 holds one string: four bytes of variant, four of length, then the text. The message
     has 38 characters, so 46 of the 64 bytes are compared. */
  put_u32(expected, 1);
  put_u32(expected + 4, (uint32_t)strlen(message));
  memcpy(expected + 8, message, strlen(message));
  wrenfold_core_fn_method_wrencore_open_file(wrenfold_core_fn_clone_wrencore(core, &status),
                                             text(missing), &status);
  expect_status(&status, 1, expected, 8 + strlen(message));
}

/* Arguments that cannot be decoded fail with code 2 and a message naming the argument, before the
   method has any effect. */
static void lift_failures_name_the_argument(uint64_t core, const char* dir) {
  CallStatus status = fresh_status();
  /* A Boolean travels as one byte, 0 or 1, so 2 is refused. The returned buffer is empty with null
     data and needs no release. */
  CoreBuffer tokens = wrenfold_core_fn_method_wrencore_resolve_theme(
      wrenfold_core_fn_clone_wrencore(core, &status), text("Dark"), 2, &status);
  CHECK(tokens.len == 0 && tokens.data == NULL);
  expect_message(&status, "Failed to convert arg 'system_is_dark':\nunexpected byte for Boolean");

  /* Four 0xFF bytes are -1 as a signed 32-bit number, the value the message below reports. */
  const uint8_t minus_one[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  tokens = wrenfold_core_fn_method_wrencore_get_theme_tokens(
      wrenfold_core_fn_clone_wrencore(core, &status), bytes_buffer(minus_one, 4), &status);
  CHECK(tokens.len == 0);
  expect_message(&status, "Failed to convert arg 'theme':\nInvalid AppTheme enum value: -1");

  /* A record cut short touches nothing: the preferences file keeps every byte. */
  CoreBuffer prefs = wrenfold_core_fn_method_wrencore_get_preferences(
      wrenfold_core_fn_clone_wrencore(core, &status), &status);
  /* More than one byte is needed because the record is later cut by one, and the shortened copy
     should still hold data. */
  CHECK(status.code == 0 && prefs.len > 1);
  /* Saving takes over the buffer it is given, so it gets a copy while prefs is kept for the
     truncated record. This first save also makes sure the file exists with known content to
     compare against. */
  CoreBuffer copy = bytes_buffer(prefs.data, (size_t)prefs.len);
  wrenfold_core_fn_method_wrencore_save_preferences(
      wrenfold_core_fn_clone_wrencore(core, &status), copy, &status);
  CHECK(status.code == 0);
  char path[512];
  snprintf(path, sizeof path, "%s/preferences.json", dir);
  size_t before_len = 0, after_len = 0;
  char* before = read_file(path, &before_len);
  CHECK(before != NULL);
  /* Dropping the last byte leaves the reader at the final one-byte read with nothing left, hence
     "0 < 1" in the message. */
  CoreBuffer truncated = bytes_buffer(prefs.data, (size_t)prefs.len - 1);
  release(prefs);
  wrenfold_core_fn_method_wrencore_save_preferences(
      wrenfold_core_fn_clone_wrencore(core, &status), truncated, &status);
  expect_message(&status,
                 "Failed to convert arg 'prefs':\nnot enough bytes remaining in buffer (0 < 1)");
  char* after = read_file(path, &after_len);
  /* The lengths are compared before memcmp so that it does not read past the shorter file's
     content. */
  CHECK(after != NULL && before_len == after_len && memcmp(before, after, before_len) == 0);
  free(before);
  free(after);
}

/* A length of 3 with no data is refused both as an argument and by the free function. No memory
   stands behind this buffer, so passing the same value twice releases nothing twice. */
static void broken_buffers_are_refused(uint64_t core) {
  CallStatus status = fresh_status();
  CoreBuffer broken = {0, 3, NULL};
  wrenfold_core_fn_method_wrencore_open_file(wrenfold_core_fn_clone_wrencore(core, &status),
                                             broken, &status);
  expect_message(&status, "buffer has null data with a non-zero length");
  ffi_wrenfold_core_buffer_free(broken, &status);
  expect_message(&status, "buffer has null data with a non-zero length");
}

static void self_test_texts_rendering_and_the_workspace(uint64_t core, const char* dir) {
  CallStatus status = fresh_status();
  /* The self-test texts come without a length in front and leave the status alone. */
  CoreBuffer document = wrenfold_core_fn_func_smoke_document(&status);
  CHECK(status.code == 0 && document.len == 157);
  /* The length is tested again here because the check above does not stop the run when it fails. */
  CHECK(document.len >= 22 && memcmp(document.data, "# Wrenfold smoke test\n", 22) == 0);
  CHECK(document.len == 157 && document.data[156] == '\n');
  release(document);
  CoreBuffer probe = wrenfold_core_fn_func_smoke_editor_probe(&status);
  /* Only the opening text and the absence of double quotes are fixed, so the rest of the probe may
     change without breaking this test. */
  CHECK(status.code == 0 && probe.len > 15 && memcmp(probe.data, "JSON.stringify(", 15) == 0);
  CHECK(memchr(probe.data, '"', (size_t)probe.len) == NULL);
  release(probe);
  release(wrenfold_core_fn_func_smoke_preview_probe(&status));
  CHECK(status.code == 0);

  const char* em = "<p><em>x</em></p>\n";
  CoreBuffer html = wrenfold_core_fn_method_wrencore_convert_and_sanitize(
      wrenfold_core_fn_clone_wrencore(core, &status), text("*x*"), &status);
  CHECK(status.code == 0 && buffer_equals(html, em, strlen(em)));
  release(html);

  /* A file is no workspace: a declared Generic error with the path. */
  char note[512];
  snprintf(note, sizeof note, "%s/plain.md", dir);
  write_file(note, "x");
  char message[600];
  snprintf(message, sizeof message, "Workspace path is not a directory: %s", note);
  uint8_t expected[700];
  /* Variant 3 is laid out like the I/O error: number, length, text. The message buffer holds 600
     bytes, so with the 8 in front it fits into 700. */
  put_u32(expected, 3);
  put_u32(expected + 4, (uint32_t)strlen(message));
  memcpy(expected + 8, message, strlen(message));
  wrenfold_core_fn_method_wrencore_set_workspace_path(wrenfold_core_fn_clone_wrencore(core, &status), text(note),
                                                      &status);
  expect_status(&status, 1, expected, 8 + strlen(message));
  wrenfold_core_fn_method_wrencore_set_workspace_path(wrenfold_core_fn_clone_wrencore(core, &status), text(dir),
                                                      &status);
  CHECK(status.code == 0);
  uint8_t root[520];
  /* An optional string starts with a presence byte, then length and text. The directory name has
     32 characters, so the expected answer is 01, 00 00 00 20 and the name, 37 bytes in all. */
  root[0] = 1; /* present */
  put_u32(root + 1, (uint32_t)strlen(dir));
  memcpy(root + 5, dir, strlen(dir));
  CoreBuffer stored = wrenfold_core_fn_method_wrencore_get_workspace_path(
      wrenfold_core_fn_clone_wrencore(core, &status), &status);
  CHECK(status.code == 0 && buffer_equals(stored, root, 5 + strlen(dir)));
  release(stored);
}

int main(void) {
  /* The literal catches a changed contract version; the next check catches a header that does not
     match the linked library. */
  CHECK(ffi_wrenfold_core_contract_version() == 30);
  CHECK(ffi_wrenfold_core_contract_version() == WRENFOLD_CORE_CONTRACT_VERSION);

  /* mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
     pointer to a literal. */
  char dir[] = "/tmp/wrenfold-c-interface-XXXXXX";
  if (mkdtemp(dir) == NULL) return 1;
  CallStatus status = fresh_status();
  uint64_t core = wrenfold_core_fn_constructor_wrencore_new(text(dir), &status);
  CHECK(status.code == 0 && core != 0);

  /* The steps share one core and one directory. Each frees the sessions and buffers it made but
     leaves its files behind for the cleanup below. */
  two_sessions_and_one_file(core, dir);
  missing_file_is_an_io_error(core, dir);
  lift_failures_name_the_argument(core, dir);
  broken_buffers_are_refused(core);
  self_test_texts_rendering_and_the_workspace(core, dir);

  /* The core's own handle goes last, after every step that clones it. */
  wrenfold_core_fn_free_wrencore(core, &status);
  CHECK(status.code == 0);
  char command[600];
  snprintf(command, sizeof command, "rm -rf '%s'", dir);
  if (system(command) != 0) ++failures;
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
