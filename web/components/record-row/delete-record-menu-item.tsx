"use client";
// A record's delete entry in its row menu: "Delete", then "Confirm Delete?" with the menu kept
// open, then "Deleting..." while the page removes it.
import { Loader2, Trash2 } from "lucide-react";
import { useState } from "react";

import { DropdownMenuItem } from "@/components/ui/dropdown-menu";
import { AppLogger } from "@/lib/logger";

export interface DeleteRecordMenuItemProps {
  onDelete: () => Promise<unknown>;
  /** Named in the log line of a failure, e.g. "bank payment". */
  noun: string;
}

export function DeleteRecordMenuItem({ onDelete, noun }: DeleteRecordMenuItemProps) {
  const [step, setStep] = useState<"idle" | "confirm" | "deleting">("idle");
  return (
    <DropdownMenuItem
      variant="destructive"
      disabled={step === "deleting"}
      data-slot="delete-record"
      onSelect={(e) => {
        if (step === "idle") {
          e.preventDefault();
          setStep("confirm");
          return;
        }
        if (step !== "confirm") return;
        setStep("deleting");
        onDelete().then(
          () => setStep("idle"),
          (error) => {
            AppLogger.error(`Error deleting ${noun} (handled by parent):`, error);
            setStep("idle");
          },
        );
      }}
    >
      {step === "deleting" ? <Loader2 className="size-3.5 animate-spin" /> : <Trash2 className="size-3.5" />}
      {step === "idle" ? "Delete" : step === "confirm" ? <strong>Confirm Delete?</strong> : "Deleting..."}
    </DropdownMenuItem>
  );
}
