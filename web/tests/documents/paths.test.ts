import { describe, expect, it } from "vitest";

import { fileBaseName, fileKindOf, isStoredPath } from "@/lib/documents/paths";

describe("stored path or address", () => {
  it.each([
    ["2024/05/a.pdf", true],
    ["a.pdf", true],
    ["attachments/a.pdf", true],
    ["/Attachments/a.pdf", true],
    ["", false],
    ["http://host/a.pdf", false],
    ["HTTPS://host/a.pdf", false],
    ["blob:abc", false],
    ["Data:image/png;base64,xx", false],
    ["/attachments/a.pdf", false],
    [undefined, false],
    [42, false],
  ])("%j is a stored path: %s", (text, expected) => {
    expect(isStoredPath(text)).toBe(expected);
  });
});

describe("file kind", () => {
  it.each([
    ["scan.PDF", undefined, "pdf"],
    ["photo.JPeG", undefined, "image"],
    ["a.webp", undefined, "image"],
    ["a.svg", null, "image"],
    ["a.bmp?v=123", undefined, "image"],
    ["a.pdf#page=2", undefined, "pdf"],
    ["a.png?name=x.pdf", undefined, "image"],
    ["a.docx", undefined, "unknown"],
    ["noextension", undefined, "unknown"],
    ["pdf", undefined, "unknown"],
    ["dir.pdf/file", undefined, "unknown"],
    ["", undefined, "unknown"],
    [undefined, undefined, "unknown"],
    ["a.bin", "image/png", "image"],
    ["a.jpg", "application/pdf", "pdf"],
    ["a.jpg", "Application/PDF", "pdf"],
    ["", "image/jpeg", "image"],
    ["a.pdf", "application/octet-stream", "pdf"],
  ])("%j with media type %j is %s", (path, mime, expected) => {
    expect(fileKindOf(path, mime)).toBe(expected);
  });
});

describe("base name", () => {
  it.each([
    ["2024/05/a.pdf", "a.pdf"],
    ["a.pdf", "a.pdf"],
    ["dir/", "dir/"],
    ["", ""],
  ])("%j gives %j", (path, expected) => {
    expect(fileBaseName(path)).toBe(expected);
  });
});
