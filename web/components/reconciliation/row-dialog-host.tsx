"use client";
// Holds which row a dialog is open on, so that opening or closing it draws the dialog alone and
// not the page with its table.
import { memo, useImperativeHandle, useState, type ReactNode, type Ref } from "react";

import type { ReconciliationRow } from "@/lib/reconciliation/types";

export interface RowDialogHandle {
  open: (row: ReconciliationRow) => void;
}

// Drawn again only when its props change (the page keeps `children` the same while it can).
export const RowDialogHost = memo(function RowDialogHost({ handle, children }: { handle: Ref<RowDialogHandle>; children: (row: ReconciliationRow | null, onOpenChange: (open: boolean) => void) => ReactNode }) {
  const [row, setRow] = useState<ReconciliationRow | null>(null);
  useImperativeHandle(handle, () => ({ open: setRow }), []);
  return children(row, (open) => !open && setRow(null));
});
