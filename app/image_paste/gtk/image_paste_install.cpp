#include "image_paste/gtk/image_paste_install.hpp"

#include <array>

#include "image_paste/gtk/bounded_read.hpp"

namespace wren::app {

namespace {

// What a clipboard may call an image; the bytes decide what it is.
constexpr std::array<const char*, 6> kImageTypes = {"image/png",  "image/jpeg",    "image/gif",
                                                    "image/webp", "image/svg+xml", nullptr};

// Ctrl+Shift+V is the plain paste; with an image on the clipboard it pastes the image too, and
// WebKit, left to it, would read the image's bytes as text.
bool isPasteKey(guint keyval, Gdk::ModifierType state) {
  const auto mods = state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::SHIFT_MASK |
                             Gdk::ModifierType::ALT_MASK);
  if (mods == Gdk::ModifierType::CONTROL_MASK ||
      mods == (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::SHIFT_MASK)) {
    return keyval == GDK_KEY_v || keyval == GDK_KEY_V;
  }
  if (mods == Gdk::ModifierType::SHIFT_MASK) return keyval == GDK_KEY_Insert;
  return false;
}

// Whether the clipboard can give an image's bytes: a picture another program offers as a file
// type, or a texture of this one that GDK turns into one. WebKit hands the page no image from a
// clipboard that holds text as well, so these are never left to it.
bool offersAnImage(GdkClipboard* clipboard) {
  GdkContentFormats* formats =
      gdk_content_formats_union_serialize_mime_types(gdk_content_formats_ref(gdk_clipboard_get_formats(clipboard)));
  bool image = false;
  for (const char* type : kImageTypes) {
    if (type && gdk_content_formats_contain_mime_type(formats, type)) image = true;
  }
  gdk_content_formats_unref(formats);
  return image;
}

void pasteClipboardImage(GdkClipboard* clipboard, std::weak_ptr<ImagePasteModel> weak) {
  using Weak = std::weak_ptr<ImagePasteModel>;
  gdk_clipboard_read_async(
      clipboard, const_cast<const char**>(kImageTypes.data()), G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Weak> weak(static_cast<Weak*>(data));
        GError* error = nullptr;
        GInputStream* stream = gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, nullptr, &error);
        if (!stream) {
          const std::string why = error ? error->message : "The clipboard could not be read.";
          g_clear_error(&error);
          if (auto paste = weak->lock()) paste->clipboardUnreadable(why);
          return;
        }
        readAtMost(stream, kLargestPastedImage, [weak = *weak](std::optional<std::string> bytes) {
          auto paste = weak.lock();
          if (!paste) return;
          if (bytes) {
            paste->pasteImage(*bytes);
          } else {
            paste->clipboardUnreadable("The image on the clipboard could not be read.");
          }
        });
        g_object_unref(stream);
      },
      new Weak(std::move(weak)));
}

void pasteDroppedImage(GdkTexture* texture, const std::weak_ptr<ImagePasteModel>& weak) {
  GBytes* png = gdk_texture_save_to_png_bytes(texture);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(png, &size));
  if (auto paste = weak.lock()) paste->pasteImage(std::string(data, size));
  g_bytes_unref(png);
}

void pasteImageFile(GFile* file, std::weak_ptr<ImagePasteModel> weak) {
  GFileInputStream* stream = g_file_read(file, nullptr, nullptr);
  if (!stream) return;
  readAtMost(G_INPUT_STREAM(stream), kLargestPastedImage, [weak](std::optional<std::string> bytes) {
    if (auto paste = weak.lock(); paste && bytes) paste->pasteImage(*bytes);
  });
  g_object_unref(stream);
}

}  // namespace

void installImagePaste(WindowContext& window) {
  EditorWebView& editor = window.editor;
  auto paste = std::make_shared<ImagePasteModel>(*window.document);
  paste->insert.connect([&editor](const std::string& prefix, const std::string& suffix) {
    editor.format(prefix, suffix);
  });
  std::weak_ptr<ImagePasteModel> weak = paste;
  window.editorImagePasted.connect([weak](const std::string& bytes) {
    if (auto paste = weak.lock()) paste->pasteImage(bytes);
  });

  // Ahead of the page, which would paste nothing for an image (or, for the plain paste, its bytes).
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [weak, &editor, &w = window.window](guint keyval, guint, Gdk::ModifierType state) {
        if (!isPasteKey(keyval, state) || w.get_focus() != &editor.widget()) return false;
        GdkClipboard* clipboard = gtk_widget_get_clipboard(editor.widget().gobj());
        if (!offersAnImage(clipboard)) return false;
        pasteClipboardImage(clipboard, weak);
        return true;
      },
      false);
  window.window.add_controller(keys);

  // Dropped on the editor: image data, or else files, of which only the first is pasted. Its
  // type is not checked here: the paste says what it cannot take.
  GtkDropTarget* drop = gtk_drop_target_new(G_TYPE_INVALID, GDK_ACTION_COPY);
  GType dropped[] = {GDK_TYPE_TEXTURE, GDK_TYPE_FILE_LIST};
  gtk_drop_target_set_gtypes(drop, dropped, G_N_ELEMENTS(dropped));
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drop), GTK_PHASE_CAPTURE);
  g_signal_connect_data(
      drop, "drop",
      G_CALLBACK(+[](GtkDropTarget*, const GValue* value, double, double, gpointer data) -> gboolean {
        const auto& weak = *static_cast<std::weak_ptr<ImagePasteModel>*>(data);
        if (G_VALUE_HOLDS(value, GDK_TYPE_TEXTURE)) {
          pasteDroppedImage(GDK_TEXTURE(g_value_get_object(value)), weak);
          return true;
        }
        auto* files = static_cast<GSList*>(g_value_get_boxed(value));
        if (!files) return false;
        pasteImageFile(G_FILE(files->data), weak);
        return true;
      }),
      new std::weak_ptr<ImagePasteModel>(weak),
      [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<ImagePasteModel>*>(data); },
      GConnectFlags{});
  gtk_widget_add_controller(editor.widget().gobj(), GTK_EVENT_CONTROLLER(drop));
  window.parts.add(std::move(paste));
}

}  // namespace wren::app
