// Every dialog gives the focus back to what held it as the dialog opened, however the dialog
// ends: many have no trigger (a question asked from a row's box, a viewer opened from a chip), and
// a focus left on the page's body is one the row no longer hears leave.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { describe, expect, it } from "vitest";

import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { OverlaidDialog, OverlaidDialogContent } from "@/components/ui/overlaid-dialog";
import { Sheet, SheetContent, SheetDescription, SheetTitle } from "@/components/ui/sheet";

import { sourcesMatching } from "../support/sources";

const body = (
  <>
    <span data-testid="inside">inside</span>
    <button type="button">Done</button>
  </>
);

// The kinds of dialog the pages are built from, each made open or closed by its owner.
const KINDS: Record<string, (open: boolean, setOpen: (open: boolean) => void) => ReactNode> = {
  dialog: (open, setOpen) => (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent>
        <DialogTitle>Asked</DialogTitle>
        <DialogDescription>A question</DialogDescription>
        {body}
      </DialogContent>
    </Dialog>
  ),
  "overlaid dialog": (open, setOpen) => (
    <OverlaidDialog open={open} onOpenChange={setOpen}>
      <OverlaidDialogContent>
        <DialogTitle>Asked</DialogTitle>
        <DialogDescription>A question</DialogDescription>
        {body}
      </OverlaidDialogContent>
    </OverlaidDialog>
  ),
  sheet: (open, setOpen) => (
    <Sheet open={open} onOpenChange={setOpen}>
      <SheetContent>
        <SheetTitle>Listed</SheetTitle>
        <SheetDescription>A list</SheetDescription>
        {body}
      </SheetContent>
    </Sheet>
  ),
};

let control: { setOpen(open: boolean): void; setShown(shown: boolean): void };

function Page({ kind }: { kind: string }) {
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState(true);
  control = { setOpen, setShown };
  return (
    <>
      <input data-testid="box" aria-label="Amount" />
      <input data-testid="elsewhere" aria-label="Elsewhere" />
      {shown && KINDS[kind](open, setOpen)}
    </>
  );
}

// The ways a dialog ends.
const ENDS: Record<string, () => void> = {
  Escape: () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" }),
  "its Close button": () => fireEvent.click(screen.getByRole("button", { name: "Close" })),
  "closed by its owner": () => control.setOpen(false),
  "taken away while open": () => control.setShown(false),
};

async function openFromBox(kind: string) {
  render(<Page kind={kind} />);
  const box = screen.getByTestId("box");
  act(() => box.focus());
  act(() => control.setOpen(true));
  // The dialog has taken the focus.
  await waitFor(() => expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true));
  return box;
}

describe.each(Object.keys(KINDS))("a %s opened while a box has the focus", (kind) => {
  it.each(Object.keys(ENDS))("gives the focus back to the box when it ends by %s", async (end) => {
    const box = await openFromBox(kind);
    act(() => ENDS[end]());
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(box));
  });

  it("leaves the focus where the page put it as the dialog ended", async () => {
    await openFromBox(kind);
    const elsewhere = screen.getByTestId("elsewhere");
    act(() => control.setOpen(false));
    expect(screen.queryByRole("dialog")).toBeNull();
    elsewhere.focus();
    // The library's own return runs a task after the dialog is gone.
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(document.activeElement).toBe(elsewhere);
  });
});

// A row's actions menu opens the record's history: the menu's item is gone by the time the
// dialog ends, so the focus goes back to the menu's button.
function MenuPage() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger data-testid="actions">Actions</DropdownMenuTrigger>
        <DropdownMenuContent>
          <DropdownMenuItem onSelect={() => setOpen(true)}>View History</DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
      {KINDS.dialog(open, setOpen)}
    </>
  );
}

it("a dialog opened from a menu gives the focus back to the menu's button", async () => {
  render(<MenuPage />);
  const trigger = screen.getByTestId("actions");
  act(() => trigger.focus());
  fireEvent.keyDown(trigger, { key: "Enter" });
  const item = await screen.findByRole("menuitem", { name: "View History" });
  await waitFor(() => expect(document.activeElement).toBe(item));
  fireEvent.keyDown(item, { key: "Enter" });
  await waitFor(() => expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true));
  fireEvent.keyDown(document.activeElement!, { key: "Escape" });
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  await waitFor(() => expect(document.activeElement).toBe(trigger));
});

// Every dialog of the pages is built on those kinds, so none ends without giving the focus back.
it("no component but those kinds builds on the dialog library", () => {
  expect(sourcesMatching(/@radix-ui\/react-(alert-)?dialog/)).toEqual(["components/ui/dialog.tsx", "components/ui/overlaid-dialog.tsx", "components/ui/sheet.tsx"]);
});
