// Components and page logic reach the server only through server-api: nothing outside the
// layer imports its inner modules, calls the bridge's invoke or sends on the page client.
import { readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { describe, expect, it } from 'vitest';

import { sourcesUnder as sources } from '../support/sources';

const WEB = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SCANNED = ['app', 'components', 'lib'];
// The layer itself, the pieces it is built on (the Tally flags its rules read, the model of what an
// undo or redo acts on that its check reads), and the pages'
// hook on the write path's settlements.
const LAYER = [/^lib\/tally\/flags\.ts$/, /^lib\/undo-model\.ts$/, /^lib\/api\//, /^lib\/server-api(-entry)?\.ts$/, /^lib\/use-write-settled\.ts$/, /^lib\/ws-client(\.ts|\/)/, /^lib\/ws\//, /^lib\/bridge\.ts$/, /^lib\/logger\.ts$/];
const INNER = [/^lib\/api(\/|$)/, /^lib\/server-commands$/, /^lib\/api-route$/];

// Where an import specifier points, relative to the web root and without an extension.
function target(file: string, spec: string): string | null {
  let abs: string;
  if (spec.startsWith('@/')) abs = join(WEB, spec.slice(2));
  else if (spec.startsWith('.')) abs = resolve(WEB, dirname(file), spec);
  else return null;
  return relative(WEB, abs).replace(/\.(ts|tsx)$/, '').replace(/\/index$/, '');
}

function boundaryProblems(file: string, source: string): string[] {
  const problems: string[] = [];
  const imports = [...source.matchAll(/(?:import|export)\s+(?:type\s+)?([\s\S]*?)\s+from\s+['"]([^'"]+)['"]/g)].map((m) => ({ names: m[1], spec: m[2] }));
  for (const m of source.matchAll(/import\(\s*['"]([^'"]+)['"]\s*\)/g)) imports.push({ names: '', spec: m[1] });
  for (const { names, spec } of imports) {
    const to = target(file, spec);
    if (to === null) continue;
    if (INNER.some((re) => re.test(to))) problems.push(`${file} imports ${spec}; use @/lib/server-api`);
    if (to === 'lib/bridge' && /\binvoke\b/.test(names)) problems.push(`${file} imports invoke from the bridge; use @/lib/server-api`);
  }
  if (/\.sendCommand\s*\(/.test(source)) problems.push(`${file} sends on the page client; use @/lib/server-api`);
  return problems;
}


describe('the one door to the server', () => {
  it.each([
    ['a component importing the old command module', 'components/a/b.tsx', 'import { getUsers } from "@/lib/server-commands";', 1],
    ['a component importing a wrapper module', 'components/a.tsx', "import { getUsers } from '@/lib/api/users';", 1],
    ['page logic importing the transport relatively', 'lib/records/store.ts', "import { send } from '../api/send';", 1],
    ['a type taken from inside the layer', 'components/a.tsx', "import type { User } from '@/lib/api/types/users';", 1],
    ['a lazy import of the transport', 'components/a.tsx', "const t = await import('@/lib/api/transport');", 1],
    ['a component invoking the bridge', 'components/a.tsx', "import { BRIDGE_WORD, invoke } from '@/lib/bridge';", 1],
    ['a component sending on the page client', 'components/a.tsx', "wsClient.sendCommand('get_users', {});", 1],
    ['the façade', 'components/a.tsx', 'import * as ServerApi from "@/lib/server-api";\nimport type { User } from "@/lib/server-api";', 0],
    ['the page client for its connection state', 'components/a.tsx', 'import { wsClient } from "@/lib/ws-client";\nwsClient.connect(url);', 0],
    ['bridge events', 'components/a.tsx', "import { BRIDGE_WORD, listen, type UnlistenFn } from '@/lib/bridge';", 0],
  ])('%s', (_name, file, source, count) => {
    expect(boundaryProblems(file, source)).toHaveLength(count);
  });

  it('holds for every component, route and page module', () => {
    const files = SCANNED.flatMap(sources).filter((f) => !LAYER.some((re) => re.test(f)));
    expect(files.length).toBeGreaterThan(0);
    const problems = files.flatMap((f) => boundaryProblems(f, readFileSync(join(WEB, f), 'utf8')));
    expect(problems).toEqual([]);
  });
});

// The connection layer's modules import downwards only: a module that imports one that imports
// it (even for types) ties the two together.
function cycleThrough(files: string[]): string[] | null {
  const edges = new Map<string, string[]>();
  for (const f of files) {
    const from = f.replace(/\.(ts|tsx)$/, '');
    const source = readFileSync(join(WEB, f), 'utf8');
    const specs = [...source.matchAll(/(?:import|export)\s+(?:type\s+)?[\s\S]*?\s+from\s+['"]([^'"]+)['"]/g)].map((m) => m[1]);
    edges.set(from, specs.map((s) => target(f, s)).filter((t): t is string => t !== null));
  }
  const state = new Map<string, 'open' | 'done'>();
  const walk = (node: string, path: string[]): string[] | null => {
    if (state.get(node) === 'open') return [...path.slice(path.indexOf(node)), node];
    if (state.get(node) === 'done' || !edges.has(node)) return null;
    state.set(node, 'open');
    for (const next of edges.get(node)!) {
      const found = walk(next, [...path, node]);
      if (found) return found;
    }
    state.set(node, 'done');
    return null;
  };
  for (const node of edges.keys()) {
    const found = walk(node, []);
    if (found) return found;
  }
  return null;
}

// Every module a set of modules reaches through its imports, the set included.
function reached(files: string[]): string[] {
  const seen = new Set<string>();
  const queue = files.map((f) => f.replace(/\.(ts|tsx)$/, ''));
  for (let next = queue.shift(); next !== undefined; next = queue.shift()) {
    const file = ['.ts', '.tsx', '/index.ts'].map((ext) => `${next}${ext}`).find((f) => statSync(join(WEB, f), { throwIfNoEntry: false })?.isFile());
    if (!file || seen.has(file)) continue;
    seen.add(file);
    const source = readFileSync(join(WEB, file), 'utf8');
    for (const m of source.matchAll(/(?:import|export)\s+(?:type\s+)?[\s\S]*?\s+from\s+['"]([^'"]+)['"]/g)) {
      const to = target(file, m[1]);
      if (to !== null) queue.push(to);
    }
  }
  return [...seen];
}

describe('the connection layer imports without cycles', () => {
  it.each([
    ['lib/ws', sources('lib/ws')],
    // The write rules read the Tally flags and the model of what an undo acts on, which take
    // their types from the layer's own types; with everything they reach, so that a reach out of
    // the layer that comes back round is a cycle too.
    ['lib/api with the façade and all it reaches', reached([...sources('lib/api'), 'lib/server-api.ts'])],
  ])('%s', (_name, files) => {
    expect(cycleThrough(files)).toBeNull();
  });

  // The write path's rules and its undo check read nothing of the pages' own modules.
  it('lib/api imports nothing from the records, the feed or the components', () => {
    const out = sources('lib/api').flatMap((f) =>
      [...readFileSync(join(WEB, f), 'utf8').matchAll(/(?:import|export)\s+(?:type\s+)?[\s\S]*?\s+from\s+['"]([^'"]+)['"]/g)]
        .map((m) => target(f, m[1]))
        .filter((to): to is string => to !== null && /^(lib\/records|lib\/activity|components)\//.test(to))
        .map((to) => `${f} imports ${to}`),
    );
    expect(out).toEqual([]);
  });
});

// The library is what the components are built on: it never reaches up into them.
describe('the library imports nothing from the components', () => {
  const fromComponents = (file: string, source: string) =>
    [...source.matchAll(/(?:import|export)\s+(?:type\s+)?[\s\S]*?\s+from\s+['"]([^'"]+)['"]|import\(\s*['"]([^'"]+)['"]\s*\)/g)]
      .map((m) => m[1] ?? m[2])
      .filter((spec) => target(file, spec)?.startsWith('components/'));

  it.each([
    ['an alias import', 'lib/a/b.ts', 'import { toastWriteError } from "@/components/ui/write-toast";', 1],
    ['a relative import', 'lib/a/b.ts', "import { readAgainWhile } from '../../components/frame/read-again';", 1],
    ['a lazy import', 'lib/a.ts', "const t = await import('@/components/ui/sonner');", 1],
    ['a library import', 'lib/a/b.ts', 'import { toastWriteError } from "@/lib/writes/write-toast";', 0],
  ])('%s', (_name, file, source, count) => {
    expect(fromComponents(file, source)).toHaveLength(count);
  });

  it('holds for every library module', () => {
    const problems = sources('lib').flatMap((f) => fromComponents(f, readFileSync(join(WEB, f), 'utf8')).map((spec) => `${f} imports ${spec}`));
    expect(problems).toEqual([]);
  });
});
