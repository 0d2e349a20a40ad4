// The statement parser for plain Node (the fuzz run and the benchmark's floor): lib/statements
// bundled once with vite into a module file, loaded in worker threads.
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const WEB_ROOT = fileURLToPath(new URL("../..", import.meta.url));

let built = null;

/** The path of an ES module exporting the parser's functions (XLSX bundled in). */
export function bundleParser() {
  built ??= (async () => {
    const { build } = await import("vite");
    const out = await build({
      configFile: false,
      logLevel: "silent",
      root: WEB_ROOT,
      resolve: { alias: { "@": WEB_ROOT } },
      build: {
        write: false,
        minify: false,
        target: "node20",
        lib: { entry: path.join(WEB_ROOT, "lib/statements/parse.ts"), formats: ["es"], fileName: () => "parse.mjs" },
      },
    });
    const result = Array.isArray(out) ? out[0] : out;
    const file = path.join(mkdtempSync(path.join(tmpdir(), "velk-parser-")), "parse.mjs");
    writeFileSync(file, result.output[0].code);
    return file;
  })();
  return built;
}
