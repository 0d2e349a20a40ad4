// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

import { EVENTS } from "@/lib/constants";
import { createDocumentMetaCache } from "@/lib/documents/meta-cache";
import { documentMetaKey, sameDocumentMeta } from "@/lib/documents/use-document-meta";
import type { DocumentMeta } from "@/lib/server-api";

const getDocumentsByPaths = vi.fn();
vi.mock("@/lib/server-api", () => ({ getDocumentsByPaths: (paths: string[]) => getDocumentsByPaths(paths) }));

const KNOWN: Record<string, DocumentMeta> = {
  "a.pdf": { path: "a.pdf", originalName: "Invoice A.pdf", mimeType: "application/pdf" },
  "b.jpg": { path: "b.jpg", originalName: "Cheque.jpg", mimeType: "image/jpeg" },
};

function setUp(answer?: (paths: string[]) => Promise<DocumentMeta[]>) {
  const target = new EventTarget();
  const fetch = vi.fn(answer ?? (async (paths: string[]) => paths.filter((p) => p in KNOWN).map((p) => KNOWN[p])));
  const cache = createDocumentMetaCache({ fetch, schedule: (send) => setTimeout(send, 0), target: () => target });
  const invalidated: unknown[] = [];
  target.addEventListener(EVENTS.DOCUMENT_META_INVALIDATED, (e) => invalidated.push((e as CustomEvent).detail));
  return { cache, fetch, invalidated };
}

describe("the document metadata cache", () => {
  it("two users asking for the same five paths in one turn cause one call", async () => {
    const { cache, fetch } = setUp();
    const paths = ["a.pdf", "b.jpg", "c.png", "d.pdf", "e.gif"];
    const [one, two] = await Promise.all([cache.load(paths), cache.load([...paths].reverse())]);
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch.mock.calls[0][0]).toEqual(paths);
    expect(one).toEqual(two);
    expect(one["a.pdf"]).toEqual(KNOWN["a.pdf"]);
    expect(one["c.png"]).toBeNull();
    await cache.load(["", ...paths]);  // all known now: never asked again, and "" never asked
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it("requests of a later turn ask only for what is neither known nor being loaded", async () => {
    const { cache, fetch } = setUp();
    await cache.load(["a.pdf"]);
    const pending = cache.load(["b.jpg"]);
    await new Promise((r) => setTimeout(r, 0));
    await Promise.all([pending, cache.load(["a.pdf", "b.jpg", "", "c.png"])]);
    expect(fetch.mock.calls.map((c) => c[0])).toEqual([["a.pdf"], ["b.jpg"], ["c.png"]]);
  });

  it("a failed call caches nothing, so the next request asks again", async () => {
    let fail = true;
    const { cache, fetch } = setUp(async (paths) => {
      if (fail) throw new Error("offline");
      return paths.filter((p) => p in KNOWN).map((p) => KNOWN[p]);
    });
    await expect(cache.load(["a.pdf"])).resolves.toEqual({});
    expect(cache.peek(["a.pdf"])).toEqual({});
    fail = false;
    await expect(cache.load(["a.pdf"])).resolves.toEqual({ "a.pdf": KNOWN["a.pdf"] });
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it("forgetting known or loading paths announces them once; unknown paths are not announced", async () => {
    const { cache, fetch, invalidated } = setUp();
    await cache.load(["a.pdf", "b.jpg"]);
    cache.invalidate(["a.pdf", "zzz"]);
    cache.invalidate(["never-seen"]);
    expect(invalidated).toEqual([{ paths: ["a.pdf"] }]);
    await cache.load(["a.pdf", "b.jpg"]);
    expect(fetch.mock.calls.map((c) => c[0])).toEqual([["a.pdf", "b.jpg"], ["a.pdf"]]);
  });

  it("a path forgotten while its batch is out is not filled with that older answer", async () => {
    const { cache, invalidated } = setUp();
    const first = cache.load(["a.pdf"]);
    cache.invalidate(["a.pdf"]);
    await first;
    expect(invalidated).toEqual([{ paths: ["a.pdf"] }]);
    expect(cache.peek(["a.pdf"])).toEqual({});
  });
});

describe("the page's own cache", () => {
  beforeEach(() => {
    vi.resetModules();
    getDocumentsByPaths.mockReset();
  });
  const load = async () => import("@/lib/documents/meta-cache");

  it("asks the server once per turn, and a failed call leaves nothing behind", async () => {
    const { loadDocumentMeta } = await load();
    getDocumentsByPaths.mockRejectedValueOnce(new Error("offline")).mockResolvedValue([KNOWN["a.pdf"]]);
    expect(await loadDocumentMeta(["a.pdf", "x.png"])).toEqual({});
    const [one, two] = await Promise.all([loadDocumentMeta(["a.pdf", "x.png"]), loadDocumentMeta(["", "x.png"])]);
    expect(getDocumentsByPaths.mock.calls).toEqual([[["a.pdf", "x.png"]], [["a.pdf", "x.png"]]]);
    expect(one).toEqual({ "a.pdf": KNOWN["a.pdf"], "x.png": null });
    expect(two).toEqual({ "x.png": null });
  });

  it("announces on the window only the invalidated paths it knew, and asks for them again", async () => {
    const { loadDocumentMeta, invalidateDocumentMeta } = await load();
    getDocumentsByPaths.mockResolvedValue([]);
    await loadDocumentMeta(["k.png"]);
    const seen: unknown[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener(EVENTS.DOCUMENT_META_INVALIDATED, listener);
    invalidateDocumentMeta(["k.png", "never.png"]);
    invalidateDocumentMeta(["never.png"]);
    window.removeEventListener(EVENTS.DOCUMENT_META_INVALIDATED, listener);
    expect(seen).toEqual([{ paths: ["k.png"] }]);
    await loadDocumentMeta(["k.png"]);
    expect(getDocumentsByPaths).toHaveBeenCalledTimes(2);
  });
});

describe("the key and comparison of useDocumentMeta", () => {
  it("the key is the distinct non-empty paths, sorted, joined by |", () => {
    expect(documentMetaKey(["b", "", "a", "b"])).toBe("a|b");
    expect(documentMetaKey([])).toBe("");
  });

  it.each([
    ["equal answers", { a: KNOWN["a.pdf"] }, { a: { ...KNOWN["a.pdf"] } }, true],
    ["a different media type", { a: KNOWN["a.pdf"] }, { a: { ...KNOWN["a.pdf"], mimeType: "image/png" } }, false],
    ["a different name", { a: KNOWN["a.pdf"] }, { a: { ...KNOWN["a.pdf"], originalName: "x" } }, false],
    ["another number of paths", { a: null }, { a: null, b: null }, false],
    ["known against none", { a: KNOWN["a.pdf"] }, { a: null }, false],
  ])("%s: same = %s", (_name, a, b, same) => {
    expect(sameDocumentMeta(a, b)).toBe(same);
  });
});
