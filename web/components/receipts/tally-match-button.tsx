"use client";
// "Check with Tally" in the receipts header: only while Tally posting is on, and for
// administrators (the server refuses anyone else too).
import { Link2 } from "lucide-react";
import { useState } from "react";

import { useTallyPost } from "@/components/tally/tally-post-provider";
import { Button } from "@/components/ui/button";

import { TallyMatchDialog } from "./tally-match-dialog";

export interface TallyMatchButtonProps {
  year: number;
  isAdmin: boolean;
  onApplied(rows: Record<string, unknown>[]): void;
}

export function TallyMatchButton({ year, isAdmin, onApplied }: TallyMatchButtonProps) {
  const tally = useTallyPost();
  const [open, setOpen] = useState(false);
  if (!tally?.enabled) return null;
  return (
    <>
      {/* A disabled button gets no hover: the title sits on its wrapper. */}
      <span title={isAdmin ? "Match existing Tally vouchers to receipts" : "Admins only"}>
        <Button size="sm" variant="outline" disabled={!isAdmin} onClick={() => setOpen(true)}>
          <Link2 className="size-4" />
          Check with Tally
        </Button>
      </span>
      {isAdmin && <TallyMatchDialog open={open} onOpenChange={setOpen} year={year} onApplied={onApplied} />}
    </>
  );
}
