// The statement parser for plain Node (the fuzz run and the benchmark's floor): lib/statements
// bundled once with vite into a module file, loaded in worker threads.
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { WEB_ROOT, buildInMemory } from "../support/bare-page.mjs";

let built = null;

/** The path of an ES module exporting the parser's functions (XLSX bundled in). */
export function bundleParser() {
  built ??= (async () => {
    const [output] = await buildInMemory({
      build: {
        target: "node20",
        lib: { entry: path.join(WEB_ROOT, "lib/statements/parse.ts"), formats: ["es"], fileName: () => "parse.mjs" },
      },
    });
    const file = path.join(mkdtempSync(path.join(tmpdir(), "velk-parser-")), "parse.mjs");
    writeFileSync(file, /** @type {string} */ (output.code));
    return file;
  })();
  return built;
}
