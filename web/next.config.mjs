import { copyFileSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";

// The one application configuration shared with the native build; pages read only its version.
const appConfig = JSON.parse(
  readFileSync(new URL("../app.config.json", import.meta.url), "utf8"),
);

// The PDF library's worker is served by our own store, beside the pages.
const require = createRequire(import.meta.url);
copyFileSync(
  require.resolve("pdfjs-dist/build/pdf.worker.min.mjs"),
  new URL("./public/pdf.worker.min.mjs", import.meta.url),
);

/** @type {import('next').NextConfig} */
const nextConfig = {
  output: "export",
  trailingSlash: false,
  images: { unoptimized: true },
  productionBrowserSourceMaps: process.env.VELK_SOURCE_MAPS === "1",
  env: { VELK_APP_VERSION: appConfig.version },
};

export default nextConfig;
