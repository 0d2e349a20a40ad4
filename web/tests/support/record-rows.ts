// A record page's rows as a user reaches them: by the record's id, and its delete from the row's menu.
import type { Page } from "playwright-core";

export const recordRow = (p: Page, id: unknown) => p.locator(`tbody tr[data-row-id="${String(id)}"]`);

/** Deletes the record from its row's menu, confirming there. */
export async function deleteFromRowMenu(p: Page, id: unknown) {
  await recordRow(p, id).locator('[data-slot="row-actions"]').click();
  await p.getByRole("menuitem", { name: "Delete" }).click();
  await p.getByRole("menuitem", { name: "Confirm Delete?" }).click();
}
