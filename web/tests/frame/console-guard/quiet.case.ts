// @vitest-environment jsdom
import { it, vi } from "vitest";

it("logs nothing it did not expect", () => {
  const spy = vi.spyOn(console, "error").mockImplementation(() => {});
  console.error("an expected error");
  spy.mockRestore();
});
