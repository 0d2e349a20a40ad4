import { describe, expect, it } from "vitest";

import { clampCropRect, droppedFileName, mimeTypeForName, mimeTypeOfDroppedName, turn, turnedSize } from "@/lib/documents/image-edit";

describe("crop rectangle", () => {
  it.each([
    ["kept inside and as it is", { x: 10, y: 10, width: 50, height: 40 }, { x: 10, y: 10, width: 50, height: 40 }],
    ["at least 20 wide and high", { x: 10, y: 10, width: 3, height: 0 }, { x: 10, y: 10, width: 20, height: 20 }],
    ["flipped when a side is negative", { x: 60, y: 50, width: -40, height: -30 }, { x: 20, y: 20, width: 40, height: 30 }],
    ["no larger than the picture", { x: -5, y: -5, width: 500, height: 500 }, { x: 0, y: 0, width: 200, height: 100 }],
    ["moved back inside", { x: 190, y: 95, width: 30, height: 30 }, { x: 170, y: 70, width: 30, height: 30 }],
  ])("%s", (_name, rect, want) => {
    expect(clampCropRect(rect, 200, 100)).toEqual(want);
  });
});

describe("turning", () => {
  it("keeps the angle in 0, 90, 180, 270 and swaps the size at 90 and 270", () => {
    expect([turn(0, -90), turn(270, 90), turn(90, 90)]).toEqual([270, 0, 180]);
    expect(turnedSize(40, 20, 90)).toEqual({ width: 20, height: 40 });
    expect(turnedSize(40, 20, 180)).toEqual({ width: 40, height: 20 });
  });
});

describe("media types and dropped names", () => {
  it.each([
    ["scan.JPG", "image/png", "image/jpeg"],
    ["scan.webp", null, "image/webp"],
    ["scan", "image/png", "image/png"],
    ["scan.tiff", null, "image/jpeg"],
  ])("%s (own %s) is encoded as %s", (name, own, want) => {
    expect(mimeTypeForName(name, own)).toBe(want);
  });

  it.each([
    ["/home/u/scan 1#.png", "scan 1#.png", "image/png"],
    ["C:\\Users\\u\\bill.PDF", "bill.PDF", "application/pdf"],
    ["/home/u/dir/", "dropped-file", "application/octet-stream"],
    ["/home/u/data.xlsx", "data.xlsx", "application/octet-stream"],
  ])("%s is %s of type %s", (path, name, type) => {
    expect(droppedFileName(path)).toBe(name);
    expect(mimeTypeOfDroppedName(droppedFileName(path))).toBe(type);
  });
});
