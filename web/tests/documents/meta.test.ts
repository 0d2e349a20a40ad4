// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const getDocumentsByPaths = vi.fn();
vi.mock("@/lib/server-api", () => ({ getDocumentsByPaths: (paths: string[]) => getDocumentsByPaths(paths) }));

const load = async () => import("@/lib/documents/meta");

beforeEach(() => {
  vi.resetModules();
  getDocumentsByPaths.mockReset();
});
afterEach(() => vi.useRealTimers());

describe("document metadata cache", () => {
  it("asks once for what two callers want in the same turn, and never again", async () => {
    const { loadDocumentMeta } = await load();
    getDocumentsByPaths.mockResolvedValue([{ path: "a.pdf", originalName: "A.pdf", mimeType: "application/pdf" }]);
    const paths = ["a.pdf", "b.png", "c.png", "d.png", "e.png"];
    const [one, two] = await Promise.all([loadDocumentMeta(paths), loadDocumentMeta(["", ...paths])]);
    expect(getDocumentsByPaths).toHaveBeenCalledTimes(1);
    expect(getDocumentsByPaths.mock.calls[0][0]).toEqual(paths);
    expect(one.get("a.pdf")).toEqual({ path: "a.pdf", originalName: "A.pdf", mimeType: "application/pdf" });
    expect(two.get("b.png")).toBeNull();
    await loadDocumentMeta(paths);
    expect(getDocumentsByPaths).toHaveBeenCalledTimes(1);
  });

  it("caches nothing when the call fails, so a later request asks again", async () => {
    const { loadDocumentMeta } = await load();
    getDocumentsByPaths.mockRejectedValueOnce(new Error("offline")).mockResolvedValue([]);
    expect((await loadDocumentMeta(["x.png"])).size).toBe(0);
    expect((await loadDocumentMeta(["x.png"])).get("x.png")).toBeNull();
    expect(getDocumentsByPaths).toHaveBeenCalledTimes(2);
  });

  it("forgets invalidated paths and announces only those it knew", async () => {
    const { loadDocumentMeta, invalidateDocumentMeta, DOCUMENT_META_INVALIDATED } = await load();
    getDocumentsByPaths.mockResolvedValue([]);
    await loadDocumentMeta(["k.png"]);
    const seen: unknown[] = [];
    window.addEventListener(DOCUMENT_META_INVALIDATED, (e) => seen.push((e as CustomEvent).detail));
    invalidateDocumentMeta(["k.png", "never.png"]);
    invalidateDocumentMeta(["never.png"]);
    expect(seen).toEqual([{ paths: ["k.png"] }]);
    await loadDocumentMeta(["k.png"]);
    expect(getDocumentsByPaths).toHaveBeenCalledTimes(2);
  });
});
