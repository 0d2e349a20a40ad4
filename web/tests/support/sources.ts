// The page's own source files, for checks that a rule has one home every part goes through.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

const ROOT = join(__dirname, "../..");

/** Every .ts and .tsx file under `dir` (relative to web/), each relative to web/. */
export function sourcesUnder(dir: string): string[] {
  const out: string[] = [];
  for (const name of readdirSync(join(ROOT, dir))) {
    const rel = join(dir, name);
    if (statSync(join(ROOT, rel)).isDirectory()) out.push(...sourcesUnder(rel));
    else if (/\.tsx?$/.test(name)) out.push(rel);
  }
  return out;
}

/** The files under app, components and lib whose text matches `pattern`, relative to web/, sorted. */
export function sourcesMatching(pattern: RegExp): string[] {
  return ["app", "components", "lib"].flatMap(sourcesUnder).filter((f) => pattern.test(readFileSync(join(ROOT, f), "utf8"))).sort();
}
