#pragma once
// Where the web view draws its canvases: on the GPU (the engine's default), or on the CPU when
// the only GL renderer is a software rasteriser, where "GPU" drawing is the CPU emulating a GPU
// and costs about twice the plain CPU drawing it stands for.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velk::fw {

// Overrides the choice: "gpu" (the engine's default) or "cpu"; anything else leaves it open.
inline constexpr const char* kRasterVariable = "VELK_RASTER";
inline constexpr std::string_view kRenderingTarget = "velk_framework::rendering";

enum class Raster { Gpu, Cpu };

struct RasterChoice {
  Raster raster;
  std::string reason;  // one line for the log
};

// True for the GL renderers that draw on the CPU (Mesa's llvmpipe, softpipe and swrast,
// SwiftShader, the "Software Rasterizer"/"Software Renderer" ones).
bool is_software_renderer(std::string_view gl_renderer);

// The choice the override (the variable's value, empty when unset) makes, if it makes one.
std::optional<RasterChoice> forced_raster(std::string_view override_value);

// The choice for GL's renderer; no renderer (no GL at all) keeps the engine's default.
RasterChoice raster_for_renderer(const std::optional<std::string>& renderer);

// The whole choice at once: the override wins; otherwise the renderer that probe_renderer names
// decides. The probe runs only when the override leaves the choice open. (The window makes the
// two halves apart, the second while its web process starts.)
RasterChoice choose_raster(std::string_view override_value,
                           const std::function<std::optional<std::string>()>& probe_renderer);

}  // namespace velk::fw
