// Where the web view rasterises, from the GL renderer's name and the override.
#include <gtest/gtest.h>

#include "framework/rendering.hpp"

namespace velk::fw {
namespace {

struct RendererCase {
  const char* name;
  const char* renderer;
  bool software;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const RendererCase& c, std::ostream* os) { *os << c.name; }

class Renderer : public ::testing::TestWithParam<RendererCase> {};

// Each name goes through the classifier directly and then through choose_raster() with an empty
// override, so the two must agree.
TEST_P(Renderer, IsSoftwareOnlyForTheCpuRasterisers) {
  EXPECT_EQ(is_software_renderer(GetParam().renderer), GetParam().software);
  const RasterChoice choice = choose_raster("", [&] { return std::optional<std::string>(GetParam().renderer); });
  EXPECT_EQ(choice.raster, GetParam().software ? Raster::Cpu : Raster::Gpu);
  // The reason has to quote the renderer. For the empty name this holds trivially, since find("")
  // returns 0.
  EXPECT_NE(choice.reason.find(GetParam().renderer), std::string::npos) << choice.reason;
}

// The hardware rows guard against matching too loosely: the AMD name contains "LLVM 15.0.6" and
// must still count as a GPU, so "llvm" alone cannot be the test, while "LLVMPIPE" shows that case
// is ignored. The virgl and zink rows name a real GPU behind a translation layer and stay on the
// GPU. An empty name is not taken as software either.
INSTANTIATE_TEST_SUITE_P(
    Names, Renderer,
    ::testing::Values(
        RendererCase{"mesa_llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        RendererCase{"old_gallium_llvmpipe", "Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", true},
        RendererCase{"softpipe", "softpipe", true},
        RendererCase{"classic_swrast", "Mesa DRI swrast", true},
        RendererCase{"swiftshader_in_angle", "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        RendererCase{"apple_software", "Apple Software Renderer", true},
        RendererCase{"software_rasterizer", "Software Rasterizer", true},
        RendererCase{"upper_case", "LLVMPIPE", true},
        RendererCase{"intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        RendererCase{"amd", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        RendererCase{"nvidia", "NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        RendererCase{"virtual_gpu", "virgl (AMD Radeon RX 6600)", false},
        RendererCase{"zink_on_gpu", "zink Vulkan 1.3(NVIDIA GeForce RTX 3060 (NVIDIA_PROPRIETARY))", false},
        RendererCase{"empty", "", false}));

// A probe that yields nullopt means no renderer name could be had, which is a different input from
// the empty string in the table above, though both end at Gpu.
TEST(RasterChoice, NoGlKeepsTheEngineDefault) {
  EXPECT_EQ(choose_raster("", [] { return std::nullopt; }).raster, Raster::Gpu);
}

struct OverrideCase {
  const char* name;
  const char* value;
  const char* renderer;
  Raster expected;
  // Whether the probe must have run: false for a recognised override, true when the value leaves
  // the decision to the renderer.
  bool probed;
};

void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.name; }

class Override : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(Override, WinsOverTheRendererAndSkipsTheProbe) {
  bool probed = false;
  // The lambda notes that it was called, so the test can tell a skipped probe from one whose
  // answer was ignored.
  const RasterChoice choice = choose_raster(GetParam().value, [&] {
    probed = true;
    return std::optional<std::string>(GetParam().renderer);
  });
  EXPECT_EQ(choice.raster, GetParam().expected);
  EXPECT_EQ(probed, GetParam().probed);
}

// The first two rows pair an override with a renderer that would give the opposite result, so the
// override must be what decides. "auto" and an unrecognised value both fall through to the probe:
// llvmpipe then gives Cpu and the Radeon gives Gpu.
INSTANTIATE_TEST_SUITE_P(
    Values, Override,
    ::testing::Values(OverrideCase{"cpu_on_a_gpu", "cpu", "NVIDIA GeForce RTX 3060/PCIe/SSE2", Raster::Cpu, false},
                      OverrideCase{"gpu_on_llvmpipe", "gpu", "llvmpipe (LLVM 15.0.6, 256 bits)",
                                   Raster::Gpu, false},
                      OverrideCase{"case_ignored", "CPU", "NVIDIA GeForce RTX 3060/PCIe/SSE2", Raster::Cpu, false},
                      OverrideCase{"auto_asks_the_renderer", "auto", "llvmpipe (LLVM 15.0.6, 256 bits)", Raster::Cpu, true},
                      OverrideCase{"unknown_value_asks_the_renderer", "yes please", "AMD Radeon RX 6600",
                                   Raster::Gpu, true}));

}  // namespace
}  // namespace velk::fw
