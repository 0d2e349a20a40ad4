"use client";

import { useRouter } from "next/navigation";
import { useState } from "react";

import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { workingYears } from "@/lib/format";
import { useShortcutAction } from "@/lib/shortcuts/engine";
import { useYear } from "@/lib/year";

export function YearSelect() {
  const { year, setYear } = useYear();
  const router = useRouter();
  const [open, setOpen] = useState(false);
  useShortcutAction("year.open", () => setOpen(true));

  return (
    <div className="flex items-center gap-2">
      <span className="text-sm">Year:</span>
      <Select
        open={open}
        onOpenChange={setOpen}
        value={String(year)}
        onValueChange={(text) => {
          setYear(Number.parseInt(text, 10));
          router.refresh();
        }}
      >
        <SelectTrigger className="w-[100px]" aria-label="Working year" data-slot="year-select">
          <SelectValue placeholder="Select year" />
        </SelectTrigger>
        <SelectContent>
          {workingYears().map((y) => (
            <SelectItem key={y} value={String(y)}>
              {String(y)}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </div>
  );
}
