// The page's own source files, for checks that a rule has one home every part goes through.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";

const ROOT = join(__dirname, "../..");

/** The files under app, components and lib whose text matches `pattern`, relative to web/, sorted. */
export function sourcesMatching(pattern: RegExp): string[] {
  const files: string[] = [];
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (/\.tsx?$/.test(name)) files.push(path);
    }
  };
  for (const dir of ["app", "components", "lib"]) walk(join(ROOT, dir));
  return files.filter((f) => pattern.test(readFileSync(f, "utf8"))).map((f) => relative(ROOT, f)).sort();
}
