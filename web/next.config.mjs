import { readFileSync } from "node:fs";

// The one application configuration shared with the native build; pages read only its version.
const appConfig = JSON.parse(
  readFileSync(new URL("../app.config.json", import.meta.url), "utf8"),
);

/** @type {import('next').NextConfig} */
const nextConfig = {
  output: "export",
  trailingSlash: false,
  images: { unoptimized: true },
  env: { VELK_APP_VERSION: appConfig.version },
};

export default nextConfig;
