"use client";

// The record pages' "Auto add" header button. Added records reach the page as DATA_CHANGED
// pushes, so completion needs nothing from the page.
import { Wand2 } from "lucide-react";
import { useState } from "react";

import { Button } from "@/components/ui/button";

import { AutoAddDialog } from "./auto-add-dialog";

export function AutoAddButton({ entityType, year }: { entityType: "BANK_PAYMENT" | "BANK_RECEIPT"; year: number }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button size="sm" variant="secondary" title="Auto add" onClick={() => setOpen(true)}>
        <Wand2 className="size-4" />
        Auto add
      </Button>
      <AutoAddDialog open={open} onOpenChange={setOpen} entityType={entityType} year={year} />
    </>
  );
}
