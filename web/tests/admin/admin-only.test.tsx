// The administrators' gate: a role read that failed is not a refusal.
import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({ answers: [] as Array<() => Promise<unknown>> }));
vi.mock("@/lib/server-api", () => ({
  getCurrentUser: () => (h.answers.shift() ?? (() => Promise.reject(new Error("no answer"))))(),
  formatError: (e: unknown) => (e instanceof Error ? e.message : String(e)),
}));
vi.mock("@/lib/logger", () => ({ AppLogger: { error: () => {}, warn: () => {}, info: () => {}, debug: () => {} } }));

import { AdminOnly } from "@/components/admin/admin-only";

const ADMIN = { id: 1, name: "Admin", role: "ADMIN", isActive: true };
const CLERK = { id: 2, name: "Clerk", role: "USER", isActive: true };

beforeEach(() => {
  h.answers = [];
});

describe("AdminOnly", () => {
  it.each([
    ["an administrator", ADMIN, "page"],
    ["a user", CLERK, "Admins only"],
    ["nobody", null, "Admins only"],
  ])("shows %s what is theirs", async (_who, user, text) => {
    h.answers.push(() => Promise.resolve(user));
    render(<AdminOnly>page</AdminOnly>);
    await screen.findByText(text);
  });

  it("a failed read shows the failure with Retry, and Retry asks again", async () => {
    h.answers.push(() => Promise.reject(new Error("Server is restarting")), () => Promise.resolve(ADMIN));
    render(<AdminOnly>page</AdminOnly>);
    await screen.findByText("Server is restarting");
    expect(screen.queryByText("Admins only")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await screen.findByText("page");
  });
});
