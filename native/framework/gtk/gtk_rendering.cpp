// Where the web view rasterises: the override decides before the view exists; otherwise the GL
// that GTK gets on this display is asked once, while the web process starts, before the page's
// first file is served (so before any canvas can be made).
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "framework/framework_log.hpp"
#include "framework/gtk/gtk_platform.hpp"
#include "framework/rendering.hpp"

namespace velk::fw::gtk {
namespace {

// The renderer of a GL context made on a window of its own that is never shown: a GL context
// made on the main window would turn GTK's own drawing of that window to GL.
std::optional<std::string> gl_renderer() {
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_widget_realize(probe);
  std::optional<std::string> renderer;
  GError* error = nullptr;
  GdkGLContext* gl = gdk_window_create_gl_context(gtk_widget_get_window(probe), &error);
  if (gl && gdk_gl_context_realize(gl, &error)) {
    gdk_gl_context_make_current(gl);
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = name;
    gdk_gl_context_clear_current();
  }
  if (error) {
    log(LogLevel::Info, kRenderingTarget, fmt::format("Web view raster: no GL context: {}", error->message));
    g_error_free(error);
  }
  if (gl) g_object_unref(gl);
  gtk_widget_destroy(probe);
  return renderer;
}

void disable_feature(WebKitSettings* settings, std::string_view id) {
  WebKitFeatureList* all = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(all); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(all, i);
    if (id == webkit_feature_get_identifier(feature)) webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(all);
}

// Compositing stays on (scrolling and animation keep their layers); canvases, where pages draw
// the most (the PDF viewer's pages), are drawn on the CPU.
void apply(WebKitSettings* settings, const RasterChoice& choice, double ms) {
  if (choice.raster == Raster::Cpu) disable_feature(settings, "CanvasUsesAcceleratedDrawing");
  log(LogLevel::Info, kRenderingTarget, fmt::format("Web view raster: {} ({:.0f} ms to decide)", choice.reason, ms));
}

}  // namespace

bool raster_forced(WebKitSettings* settings) {
  const char* forced = std::getenv(kRasterVariable);
  const std::optional<RasterChoice> choice = forced_raster(forced ? forced : "");
  if (!choice) return false;
  apply(settings, *choice, 0);
  return true;
}

void ask_renderer_of(WebKitWebView* view) {
  const auto t0 = std::chrono::steady_clock::now();
  const RasterChoice choice = raster_for_renderer(gl_renderer());
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  apply(webkit_web_view_get_settings(view), choice, ms);
}

}  // namespace velk::fw::gtk
