// The users page reads the list on every push and around each save; reads may answer in any
// order, and one answering after a later read was shown must not put older permissions back.
import { act, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({
  reads: [] as Array<(list: unknown) => void>,
  saves: [] as Array<(v: unknown) => void>,
}));
vi.mock("sonner", () => ({ toast: { warning: () => {}, info: () => {}, success: () => {}, error: () => {}, dismiss: () => {} } }));
vi.mock("@/lib/server-api", async (original) => ({
  ...(await original<typeof import("@/lib/server-api")>()),
  getUsers: () => new Promise((resolve) => h.reads.push(resolve)),
  saveUserPermissions: () => new Promise((resolve) => h.saves.push(resolve)),
}));

import { UserManagementClient } from "@/components/admin/users/user-management-client";
import { EVENTS } from "@/lib/constants";
import { TABLE_CATALOGUE } from "@/lib/records/table-catalogue";

const TABLE = Object.keys(TABLE_CATALOGUE)[0];
const ALL = TABLE_CATALOGUE[TABLE as keyof typeof TABLE_CATALOGUE].columns.length;
/** The list as the server held it when a read took it: the clerk sees `n` columns. */
const listWith = (n: number) => [
  { id: 1, name: "Admin", role: "ADMIN", isActive: true, permissions: [] },
  { id: 7, name: "Clerk", role: "USER", isActive: true, permissions: [{ tableId: TABLE, allowedColumns: TABLE_CATALOGUE[TABLE as keyof typeof TABLE_CATALOGUE].columns.slice(0, n).map((c) => c.id), canDelete: true }] },
];
const pushed = () =>
  window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { type: "user", action: "update", data: listWith(1)[1], client_id: "other" } }));
const answer = async (read: number, n: number) => act(async () => h.reads[read](listWith(n)));
const shown = () => document.querySelector('[data-slot="visible-count"]')?.textContent;

beforeEach(() => {
  h.reads = [];
  h.saves = [];
});

const ROWS: Array<{ name: string; run: () => Promise<void>; columns: number }> = [
  {
    name: "two reads after pushes answer in reverse order",
    run: async () => {
      act(pushed);
      act(pushed);
      await answer(2, 3);
      await answer(1, 2);
    },
    columns: 3,
  },
  {
    name: "a push's read answers after the save's own reads",
    run: async () => {
      act(pushed);
      act(() => (screen.getAllByRole("checkbox")[ALL - 1] as HTMLElement).click());
      await waitFor(() => expect(h.reads).toHaveLength(3));
      await answer(2, 3);
      await waitFor(() => expect(h.saves).toHaveLength(1));
      await act(async () => h.saves[0](null));
      await waitFor(() => expect(h.reads).toHaveLength(4));
      await answer(3, 4);
      await answer(1, 2);
    },
    columns: 4,
  },
];

describe("the users page's reads answering out of order", () => {
  it.each(ROWS)("$name: the later read is shown", async ({ run, columns }) => {
    render(<UserManagementClient />);
    await answer(0, 1);
    act(() => (screen.getByText("Clerk").closest('[data-slot="user-row"]') as HTMLElement).click());
    await waitFor(() => expect(shown()).toBe(`1 of ${ALL} columns visible`));
    await run();
    await waitFor(() => expect(shown()).toBe(`${columns} of ${ALL} columns visible`));
    await new Promise((r) => setTimeout(r, 50));
    expect(shown()).toBe(`${columns} of ${ALL} columns visible`);
  });
});
