/*
 * Decides between GPU and CPU rasterising and words the reason for the log. A recognised override
 * settles it at once; otherwise the GL renderer's name is lowered and searched for the known
 * software renderers. Only such a match leads to the CPU, so an unknown or absent renderer stays
 * on the GPU.
 */
#include "framework/rendering.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace velk::fw {
namespace {
std::string lower(std::string_view s) {
  std::string out(s);
  // Taking the character as unsigned matters: tolower is undefined for negative values other than
  // EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}
}  // namespace

bool is_software_renderer(std::string_view gl_renderer) {
  static constexpr std::array<std::string_view, 6> kSoftware = {"llvmpipe",    "softpipe",           "swrast",
                                                                "swiftshader", "software rasterizer", "software renderer"};
  const std::string name = lower(gl_renderer);
  // A substring is enough, since drivers add details: "llvmpipe (LLVM 15, 256 bits)" still matches
  // "llvmpipe".
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view s) { return name.find(s) != std::string::npos; });
}

std::optional<RasterChoice> forced_raster(std::string_view override_value) {
  const std::string forced = lower(override_value);
  if (forced == "cpu") return RasterChoice{Raster::Cpu, std::string(kRasterVariable) + "=cpu"};
  if (forced == "gpu") return RasterChoice{Raster::Gpu, std::string(kRasterVariable) + "=gpu"};
  return std::nullopt;
}

RasterChoice raster_for_renderer(const std::optional<std::string>& renderer) {
  if (!renderer) return {Raster::Gpu, "no GL renderer to ask: the engine's default"};
  if (is_software_renderer(*renderer))
    return {Raster::Cpu, "GL renderer \"" + *renderer + "\" is a software rasteriser: rasterising on the CPU"};
  return {Raster::Gpu, "GL renderer \"" + *renderer + "\": rasterising on the GPU"};
}

RasterChoice choose_raster(std::string_view override_value,
                           const std::function<std::optional<std::string>()>& probe_renderer) {
  // Returning here skips the probe, so a forced choice does not pay for it.
  if (auto forced = forced_raster(override_value)) return *forced;
  return raster_for_renderer(probe_renderer());
}

}  // namespace velk::fw
